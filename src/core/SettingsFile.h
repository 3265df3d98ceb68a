#pragma once
// The settings file's layout: the [Options] flags and the [Shortcuts] list.
// The file is the same on every platform.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Services.h"
#include "core/ShortcutTable.h"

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
};

// A binding whose new key the system has not accepted yet (the desktop may
// answer later), and the key still in force for it.
struct PendingKey {
    const FolderHotKey* Binding = nullptr;
    ShortcutCode KeyInForce = 0;
};

class SettingsFile {
public:
    SettingsFile(ISettingsStorage& storage, std::string path);

    const std::string& Path() const { return FPath; }
    // A missing or unreadable file gives the defaults and no shortcuts.
    Options ReadOptions() const;
    std::vector<StoredShortcut> ReadShortcuts() const;
    // Writes the options and the whole table over the file, keeping every
    // other line of it; pending's binding is written with its key in
    // force. Throws VantrooError("Unable to write to <path>").
    void Write(const Options& options, const ShortcutTable& shortcuts, PendingKey pending = {}) const;

private:
    ISettingsStorage& FStorage;
    std::string FPath;
};

}  // namespace vantroo
