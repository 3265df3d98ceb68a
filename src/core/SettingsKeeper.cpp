#include "core/SettingsKeeper.h"

namespace vantroo {

SettingsKeeper::SettingsKeeper(ISettingsStorage& storage, std::string path, IStartupEntryStore& startupEntry)
    : FFile(storage, std::move(path)), FStartupEntry(startupEntry)
{
}

void SettingsKeeper::LoadShortcuts(ShortcutTable& shortcuts) const
{
    std::vector<std::unique_ptr<FolderShortcut>> loaded;
    for (const StoredShortcut& stored : FFile.ReadShortcuts())
        loaded.push_back(std::make_unique<FolderShortcut>(stored.Path, stored.Key));
    shortcuts.AddAll(std::move(loaded));
}

void SettingsKeeper::Save(const Options& options, const ShortcutTable& shortcuts) const
{
    std::vector<StoredShortcut> stored;
    stored.reserve(std::size_t(shortcuts.Count()));
    for (int i = 0; i < shortcuts.Count(); ++i) {
        const FolderShortcut& shortcut = shortcuts[i];
        stored.push_back({shortcut.Folder(), &shortcut == FKeyInForceOf ? FKeyInForce : shortcut.Key()});
    }
    FFile.Write(options, stored);
    if (options.RunAtStartup)
        FStartupEntry.Write();
    else
        FStartupEntry.Remove();
}

std::string SettingsKeeper::SaveQuietly(const Options& options, const ShortcutTable& shortcuts) const
{
    try {
        Save(options, shortcuts);
        return {};
    } catch (const VantrooError& error) {
        return error.what();
    }
}

}  // namespace vantroo
