#pragma once
// The settings' load and save: the options and the table to and from the
// settings file, and the start-up entry that follows the option.

#include <string>

#include "core/SettingsFile.h"
#include "core/ShortcutTable.h"

namespace vantroo {

class SettingsKeeper {
public:
    SettingsKeeper(ISettingsStorage& storage, std::string path, IStartupEntryStore& startupEntry);

    const std::string& Path() const { return FFile.Path(); }
    Options LoadOptions() const { return FFile.ReadOptions(); }
    // The stored shortcuts into shortcuts, in the file's order among equals.
    void LoadShortcuts(ShortcutTable& shortcuts) const;

    // Writes options and shortcuts, then sets or removes the start-up entry.
    // Throws VantrooError.
    void Save(const Options& options, const ShortcutTable& shortcuts) const;
    // The same without throwing: the error message, "" on success.
    std::string SaveQuietly(const Options& options, const ShortcutTable& shortcuts) const;

    // While the desktop is asked for an Edit's new key, a save keeps the
    // key in force for that shortcut (null: none).
    void KeepKeyInForce(const FolderShortcut* shortcut, ShortcutCode key)
    {
        FKeyInForceOf = shortcut;
        FKeyInForce = key;
    }

private:
    SettingsFile FFile;
    IStartupEntryStore& FStartupEntry;
    const FolderShortcut* FKeyInForceOf = nullptr;
    ShortcutCode FKeyInForce = 0;
};

}  // namespace vantroo
