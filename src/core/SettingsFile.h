#pragma once
// The settings file's layout: the [Options] flags and the [Shortcuts] list.
// The file is the same on every platform.
//
// Reading takes every entry present, whatever its Count says: an index in
// decimal followed by "Path" names an entry, read in the order of the
// indexes; an entry without a folder (no Path, or an empty one) is none and
// is skipped. Writing edits the file in place: the options where they stand,
// Count and the entries renumbered from 0 where Count stood; every key and
// section Vantroo does not own stays where it was.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Services.h"
#include "hotkeys/ShortcutCode.h"

namespace vantroo {

// The user's options as the Options page shows them.
struct Options {
    bool WarnWeakKey = true;
    bool ConfirmExit = true;
    bool DoubleClickEdits = false;
    bool RunAtStartup = true;  // the key's name as the file has always spelt it
    // A folder's key in another program's Open or Save dialog goes to the
    // folder there, instead of opening the file manager.
    bool SwitchFileDialogs = true;
    bool operator==(const Options&) const = default;
};

// One shortcut as stored: a path and a code (0: no hot key).
struct StoredShortcut {
    std::string Path;
    ShortcutCode Key = 0;
    bool operator==(const StoredShortcut&) const = default;
};

// What the file holds for Vantroo: the options and the shortcuts, in file order.
struct StoredSettings {
    vantroo::Options Options;
    std::vector<StoredShortcut> Shortcuts;
    bool operator==(const StoredSettings&) const = default;
};

struct SettingsRead : StoredSettings {
    StoredFileState State = StoredFileState::Missing;
    // Unreadable: why, for the user ("Unable to read <path> (<reason>)").
    std::string Error;
};

class SettingsFile {
public:
    SettingsFile(ISettingsStorage& storage, std::string path);

    const std::string& Path() const { return FPath; }
    // One read of the file. A missing or unreadable file gives the defaults
    // and no shortcuts. What is read is what later writes merge against.
    SettingsRead Read();
    // Writes the options and the shortcuts into the file, keeping every
    // other line of it, and answers what it wrote. A file another program
    // (or the user) changed since this object last read or wrote it is read
    // again first, and merged: what the caller changed since then wins, every
    // other change in the file stays; the answer then differs from what was
    // passed. Throws VantrooError: "Unable to write to <path>" for a refused
    // write; NotWrittenOverText when the file exists but cannot be read, so
    // that nothing it holds is lost.
    StoredSettings Write(const Options& options, const std::vector<StoredShortcut>& shortcuts);

private:
    ISettingsStorage& FStorage;
    std::string FPath;
    // The file as last read or written by this object, and what it held.
    StoredFileState FBaseState = StoredFileState::Missing;
    std::string FBaseText;
    StoredSettings FBase;
};

// The three-way merge of a save over a changed file: for each option, and
// for each (path, key) entry counted, what mine changed from base wins, else
// theirs stands. The order is theirs, with mine's additions after the entry
// that comes before them in mine.
StoredSettings MergeSettings(const StoredSettings& base, const StoredSettings& mine, const StoredSettings& theirs);

}  // namespace vantroo
