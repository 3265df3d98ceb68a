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
    // One read of the file: the options, and the stored shortcuts in the
    // file's order, with whether the file could be read.
    SettingsRead Load() { return FFile.Read(); }

    // Writes options and shortcuts, then sets or removes the start-up entry;
    // answers what was written, which differs from what was given where
    // another program changed the file meanwhile (its changes are kept).
    // Throws VantrooError.
    StoredSettings Save(const Options& options, const ShortcutTable& shortcuts);
    // What Save writes for shortcuts: the table, with a key in force kept.
    std::vector<StoredShortcut> Stored(const ShortcutTable& shortcuts) const;

    // While the desktop is asked for an Edit's new key, a save keeps the
    // key in force for that shortcut (null: none).
    void KeepKeyInForce(const FolderShortcut* shortcut, ShortcutCode key)
    {
        FKeyInForceOf = shortcut;
        FKeyInForce = key;
    }
    const FolderShortcut* KeyInForceOf() const { return FKeyInForceOf; }

private:
    SettingsFile FFile;
    IStartupEntryStore& FStartupEntry;
    const FolderShortcut* FKeyInForceOf = nullptr;
    ShortcutCode FKeyInForce = 0;
};

}  // namespace vantroo
