#include "core/SettingsFile.h"

#include <algorithm>

#include "core/IniFile.h"

namespace vantroo {

namespace {

constexpr const char* kOptions = "Options";
constexpr const char* kShortcuts = "Shortcuts";
// The default of a missing Path key: the root folder.
// A damaged Count must not make Vantroo build millions of empty entries at
// every start; no real list comes near this.
constexpr std::int32_t kMaxLoadedShortcuts = 100000;

}  // namespace

SettingsFile::SettingsFile(ISettingsStorage& storage, std::string path)
    : FStorage(storage), FPath(std::move(path))
{
}

Options SettingsFile::ReadOptions() const
{
    const IniFile ini(FStorage.Read(FPath).value_or(""));
    Options options;
    options.WarnWeakKey = ini.ReadBool(kOptions, "WarnWeakKey", true);
    options.ConfirmExit = ini.ReadBool(kOptions, "ConfirmExit", true);
    options.DoubleClickEdits = ini.ReadBool(kOptions, "DClickEdits", false);
    options.RunAtStartup = ini.ReadBool(kOptions, "RunOnStarup", true);
    options.SwitchFileDialogs = ini.ReadBool(kOptions, "SwitchFileDialogs", true);
    return options;
}

std::vector<StoredShortcut> SettingsFile::ReadShortcuts() const
{
    const IniFile ini(FStorage.Read(FPath).value_or(""));
    const std::int32_t count = std::min(ini.ReadInteger(kShortcuts, "Count", 0), kMaxLoadedShortcuts);
    const std::string root = FStorage.RootFolder();
    std::vector<StoredShortcut> shortcuts;
    shortcuts.reserve(std::size_t(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string index = std::to_string(i);
        shortcuts.push_back({ini.ReadString(kShortcuts, index + "Path", root),
                             ShortcutCode(ini.ReadInteger(kShortcuts, index + "ShortCut", 0) & 0xFFFF)});
    }
    return shortcuts;
}

void SettingsFile::Write(const Options& options, const ShortcutTable& shortcuts, PendingKey pending) const
{
    IniFile ini(FStorage.Read(FPath).value_or(""), FStorage.NewFileLineEnd());
    ini.WriteBool(kOptions, "WarnWeakKey", options.WarnWeakKey);
    ini.WriteBool(kOptions, "ConfirmExit", options.ConfirmExit);
    ini.WriteBool(kOptions, "DClickEdits", options.DoubleClickEdits);
    ini.WriteBool(kOptions, "RunOnStarup", options.RunAtStartup);
    ini.WriteBool(kOptions, "SwitchFileDialogs", options.SwitchFileDialogs);
    ini.EraseSection(kShortcuts);
    if (!shortcuts.Empty()) {
        ini.WriteUnsigned(kShortcuts, "Count", std::uint32_t(shortcuts.Count()));
        for (int i = 0; i < shortcuts.Count(); ++i) {
            const std::string index = std::to_string(i);
            try {
                ini.WriteString(kShortcuts, index + "Path", shortcuts.Path(i));
            } catch (const std::invalid_argument&) {
                // A line break cannot be stored in a line of the file.
                throw VantrooError("Unable to write to " + FPath);
            }
            const ShortcutCode key = &shortcuts[i] == pending.Binding ? pending.KeyInForce : shortcuts[i].Key();
            ini.WriteUnsigned(kShortcuts, index + "ShortCut", key);
        }
    }
    FStorage.Write(FPath, ini.Text());
}

}  // namespace vantroo
