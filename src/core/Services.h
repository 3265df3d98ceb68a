#pragma once
// The services each platform supplies to the display-free core: files, the
// file manager, the start-up entry. Each has one implementation per platform
// and a fake in the tests.

#include <optional>
#include <stdexcept>
#include <string>

namespace vantroo {

// An error that reaches the user through the application's error report.
class VantrooError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of the error report: the message, with a "." appended when its
// last character sorts after ".".
std::string ErrorReportText(const std::string& message);

enum class StoredFileState { Read, Missing, Unreadable };

// What reading a settings file found.
struct StoredText {
    StoredFileState State = StoredFileState::Missing;
    std::string Text;    // Read: the content as UTF-8, without a byte-order mark
    std::string Reason;  // Unreadable: the system's words for why
};

// Whole-file reads and atomic whole-file writes of the settings file.
class ISettingsStorage {
public:
    virtual ~ISettingsStorage() = default;
    // The file's content, decoded from the encoding it has; each write of
    // the same path keeps that encoding where the content allows.
    virtual StoredText ReadText(const std::string& path) = 0;
    // The file's content; nullopt when it is missing or cannot be read.
    std::optional<std::string> Read(const std::string& path)
    {
        StoredText read = ReadText(path);
        if (read.State != StoredFileState::Read)
            return std::nullopt;
        return std::move(read.Text);
    }
    // Replaces the file with contents in one step (creating its folder when
    // needed): afterwards the file holds either its old or its new content.
    // Throws VantrooError("Unable to write to <path>") on failure.
    virtual void Write(const std::string& path, const std::string& contents) = 0;
    // The line end of the platform's own text files, for a file begun anew;
    // a file keeps the line end it has.
    virtual std::string NewFileLineEnd() const { return "\n"; }
};

// The desktop's file manager and the folder test.
class IFolderShell {
public:
    virtual ~IFolderShell() = default;
    // True only for an existing, accessible directory.
    virtual bool IsFolder(const std::string& path) = 0;
    // Asks the file manager to show the folder in a new window; never waits
    // and never reports the outcome. activationToken: the desktop's token for
    // bringing that window to the front ("" when there is none).
    virtual void Explore(const std::string& path, const std::string& activationToken) = 0;
    // Opens a document with the desktop's default application, silently.
    virtual void OpenDocument(const std::string& path) = 0;
    // Whether two paths as the user writes them name the same folder, by the
    // file system's rules for names; a separator at the end does not count.
    virtual bool SameFolder(const std::string& a, const std::string& b) const;
    // Opens a web or mail address with the desktop's default application;
    // true when one was started.
    virtual bool OpenAddress(const std::string& address) = 0;
};

// Another program's Open or Save dialog, taken to a folder instead of a file
// manager's window being opened on it. Every call into the other program has
// a timeout, and nothing waits in a nested event loop; the dialog is never
// accepted or cancelled by it, and nothing is typed into it.
class IFileDialogSwitcher {
public:
    virtual ~IFileDialogSwitcher() = default;
    // When the window with the keyboard focus is a file dialog this platform
    // can drive, shows folder (an existing one) in it, with the name typed in
    // it kept, and answers true. False, the dialog untouched, otherwise.
    virtual bool TakeFocusedDialogTo(const std::string& folder) = 0;
    // Notes the window that has the focus now, before a menu of Vantroo's
    // takes it; TakeRememberedDialogTo then acts on that window as
    // TakeFocusedDialogTo would have.
    virtual void RememberFocusedDialog() = 0;
    virtual bool TakeRememberedDialogTo(const std::string& folder) = 0;
};

// The entry that starts Vantroo with the desktop session.
class IStartupEntryStore {
public:
    virtual ~IStartupEntryStore() = default;
    // Writes the entry; silent when its store cannot be opened; throws
    // VantrooError("Failed to set data for 'Vantroo'") when the write is refused.
    virtual void Write() = 0;
    // Removes the entry when it exists; silent in every case.
    virtual void Remove() = 0;
};

}  // namespace vantroo
