#pragma once
// The platform services the display-free core talks to. Each has one
// implementation per desktop platform and a fake in the tests.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ShortCut.h"

namespace vantroo {

// An error that reaches the user through the application's error report.
class VantrooError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of the error report: the message, with a "." appended when its
// last character sorts after ".".
std::string ErrorReportText(const std::string& message);

// Whole-file reads and atomic whole-file writes of the settings file.
class ISettingsStorage {
public:
    virtual ~ISettingsStorage() = default;
    // The file's content; nullopt when it is missing or cannot be read.
    virtual std::optional<std::string> Read(const std::string& path) = 0;
    // Replaces the file with contents in one step (creating its folder when
    // needed): afterwards the file holds either its old or its new content.
    // Throws VantrooError("Unable to write to <path>") on failure.
    virtual void Write(const std::string& path, const std::string& contents) = 0;
};

// The desktop's file manager and the folder test.
class IFolderShell {
public:
    virtual ~IFolderShell() = default;
    // True only for an existing, accessible directory.
    virtual bool IsFolder(const std::string& path) = 0;
    // Asks the file manager to show the folder in a new window; never waits
    // and never reports the outcome.
    virtual void Explore(const std::string& path) = 0;
    // Opens a document with the desktop's default application, silently.
    virtual void OpenDocument(const std::string& path) = 0;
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

// Message boxes of the application, all modal.
class IMessageUi {
public:
    virtual ~IMessageUi() = default;
    // The plain message dialog: caption "Vantroo", no icon, one OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A Yes/No question without icon, Yes preselected; true for Yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    // The error report: caption "Vantroo", stop icon, OK; text as ErrorReportText.
    virtual void ShowError(const std::string& message) = 0;
};

// The shortcut dialog as the commands drive it.
class IShortcutDialog {
public:
    enum class Focus { Folder, Key };
    virtual ~IShortcutDialog() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetFolder(const std::string& folder) = 0;
    virtual std::string Folder() const = 0;
    virtual void SetKey(TShortCut key) = 0;
    virtual TShortCut Key() const = 0;
    virtual void SetInitialFocus(Focus focus) = 0;
    // Shows the dialog modally; true when it was closed with OK.
    virtual bool Execute() = 0;
};

// The shortcut list on the main window and the status line below it.
class IShortcutListView {
public:
    virtual ~IShortcutListView() = default;
    virtual int SelectedIndex() const = 0;  // -1 when no row is selected
    // Selecting does not raise the list's selection-change handler.
    virtual void SetSelectedIndex(int index) = 0;
    virtual void SetRows(const std::vector<std::string>& rows) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetEditDeleteEnabled(bool enabled) = 0;
};

}  // namespace vantroo
