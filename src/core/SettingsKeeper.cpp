#include "core/SettingsKeeper.h"

namespace vantroo {

SettingsKeeper::SettingsKeeper(ISettingsStorage& storage, std::string path, IStartupEntryStore& startupEntry)
    : FFile(storage, std::move(path)), FStartupEntry(startupEntry)
{
}

std::vector<StoredShortcut> SettingsKeeper::Stored(const ShortcutTable& shortcuts) const
{
    std::vector<StoredShortcut> stored;
    stored.reserve(std::size_t(shortcuts.Count()));
    for (int i = 0; i < shortcuts.Count(); ++i) {
        const FolderShortcut& shortcut = shortcuts[i];
        stored.push_back({shortcut.Folder(), &shortcut == FKeyInForceOf ? FKeyInForce : shortcut.Key()});
    }
    return stored;
}

StoredSettings SettingsKeeper::Save(const Options& options, const ShortcutTable& shortcuts)
{
    StoredSettings written = FFile.Write(options, Stored(shortcuts));
    if (written.Options.RunAtStartup)
        FStartupEntry.Write();
    else
        FStartupEntry.Remove();
    return written;
}

}  // namespace vantroo
