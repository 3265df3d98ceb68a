#include "core/SettingsFile.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <stdexcept>

#include "core/IniFile.h"
#include "core/Texts.h"

namespace vantroo {

namespace {

constexpr const char* kOptions = "Options";
constexpr const char* kShortcuts = "Shortcuts";

// The index of an entry's key ("12" of "12Path"), when name is one of an
// entry's keys with that suffix: decimal digits without a leading zero, as
// they are written. Other spellings are no entry's, and stay as foreign keys.
std::string_view EntryIndex(std::string_view lowerName, std::string_view suffix)
{
    if (lowerName.size() <= suffix.size() || lowerName.substr(lowerName.size() - suffix.size()) != suffix)
        return {};
    const std::string_view index = lowerName.substr(0, lowerName.size() - suffix.size());
    if (index.find_first_not_of("0123456789") != std::string_view::npos || (index.size() > 1 && index[0] == '0'))
        return {};
    return index;
}

// Count and every entry's keys; given lower-case names.
bool OwnShortcutKey(std::string_view lowerName)
{
    return lowerName == "count" || !EntryIndex(lowerName, "path").empty() ||
           !EntryIndex(lowerName, "shortcut").empty();
}

StoredSettings Parse(const std::string& text)
{
    const IniFile ini(text);
    StoredSettings stored;
    stored.Options.WarnWeakKey = ini.ReadBool(kOptions, "WarnWeakKey", true);
    stored.Options.ConfirmExit = ini.ReadBool(kOptions, "ConfirmExit", true);
    stored.Options.DoubleClickEdits = ini.ReadBool(kOptions, "DClickEdits", false);
    stored.Options.RunAtStartup = ini.ReadBool(kOptions, "RunOnStarup", true);
    stored.Options.SwitchFileDialogs = ini.ReadBool(kOptions, "SwitchFileDialogs", true);

    // Every entry present, whatever Count says: a Count that is damaged or
    // out of date must neither drop entries nor invent them.
    std::vector<std::string> indexes;
    for (const std::string& name : ini.KeyNames(kShortcuts)) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        if (const std::string_view index = EntryIndex(lower, "path"); !index.empty())
            indexes.emplace_back(index);
    }
    // In the order of the numbers, however long.
    std::sort(indexes.begin(), indexes.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    stored.Shortcuts.reserve(indexes.size());
    for (const std::string& index : indexes) {
        std::string path = ini.ReadString(kShortcuts, index + "Path", "");
        if (path.empty())
            continue;  // no folder, no shortcut
        stored.Shortcuts.push_back(
            {std::move(path), ShortcutCode(ini.ReadInteger(kShortcuts, index + "ShortCut", 0) & 0xFFFF)});
    }
    return stored;
}

using Entry = std::pair<std::string, ShortcutCode>;

std::map<Entry, int> Counts(const std::vector<StoredShortcut>& shortcuts)
{
    std::map<Entry, int> counts;
    for (const StoredShortcut& s : shortcuts)
        ++counts[{s.Path, s.Key}];
    return counts;
}

int CountOf(const std::map<Entry, int>& counts, const Entry& entry)
{
    const auto it = counts.find(entry);
    return it == counts.end() ? 0 : it->second;
}

}  // namespace

StoredSettings MergeSettings(const StoredSettings& base, const StoredSettings& mine, const StoredSettings& theirs)
{
    StoredSettings merged;
    const auto option = [&](bool Options::*flag) {
        merged.Options.*flag = mine.Options.*flag != base.Options.*flag ? mine.Options.*flag : theirs.Options.*flag;
    };
    option(&Options::WarnWeakKey);
    option(&Options::ConfirmExit);
    option(&Options::DoubleClickEdits);
    option(&Options::RunAtStartup);
    option(&Options::SwitchFileDialogs);

    const std::map<Entry, int> baseCounts = Counts(base.Shortcuts);
    const std::map<Entry, int> mineCounts = Counts(mine.Shortcuts);
    const std::map<Entry, int> theirCounts = Counts(theirs.Shortcuts);
    // How many of an entry the merge holds: the side that changed its count
    // wins; both changed it the same way, it is one change; else both count.
    std::map<Entry, int> wanted;
    const auto want = [&](const Entry& entry) {
        if (wanted.count(entry))
            return;
        const int b = CountOf(baseCounts, entry);
        const int m = CountOf(mineCounts, entry) - b;
        const int t = CountOf(theirCounts, entry) - b;
        int n = b + m + t;
        if ((m > 0 && t > 0) || (m < 0 && t < 0))
            n = b + (std::abs(m) > std::abs(t) ? m : t);
        wanted[entry] = std::max(n, 0);
    };
    for (const StoredShortcut& s : mine.Shortcuts)
        want({s.Path, s.Key});
    for (const StoredShortcut& s : theirs.Shortcuts)
        want({s.Path, s.Key});

    // Theirs, less what the merge drops; then mine's additions, each after
    // the entry before it in mine (at the front when none comes before).
    std::vector<StoredShortcut> kept;
    std::map<Entry, std::deque<std::size_t>> positions;
    std::map<Entry, int> taken;
    for (const StoredShortcut& s : theirs.Shortcuts) {
        const Entry entry{s.Path, s.Key};
        if (taken[entry] < wanted[entry]) {
            ++taken[entry];
            positions[entry].push_back(kept.size());
            kept.push_back(s);
        }
    }
    std::vector<std::vector<StoredShortcut>> after(kept.size() + 1);  // [0]: before everything
    std::size_t anchor = 0;
    for (const StoredShortcut& s : mine.Shortcuts) {
        const Entry entry{s.Path, s.Key};
        if (auto& at = positions[entry]; !at.empty()) {
            anchor = at.front() + 1;
            at.pop_front();
        } else if (taken[entry] < wanted[entry]) {
            ++taken[entry];
            after[anchor].push_back(s);
        }
    }
    merged.Shortcuts.reserve(kept.size());
    merged.Shortcuts.insert(merged.Shortcuts.end(), after[0].begin(), after[0].end());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        merged.Shortcuts.push_back(std::move(kept[i]));
        merged.Shortcuts.insert(merged.Shortcuts.end(), after[i + 1].begin(), after[i + 1].end());
    }
    return merged;
}

SettingsFile::SettingsFile(ISettingsStorage& storage, std::string path)
    : FStorage(storage), FPath(std::move(path))
{
}

SettingsRead SettingsFile::Read()
{
    StoredText file = FStorage.ReadText(FPath);
    FBaseState = file.State;
    FBaseText = file.State == StoredFileState::Read ? std::move(file.Text) : std::string();
    FBase = Parse(FBaseText);
    SettingsRead read;
    static_cast<StoredSettings&>(read) = FBase;
    read.State = file.State;
    if (file.State == StoredFileState::Unreadable)
        read.Error = UnreadableSettingsText(FPath, file.Reason);
    return read;
}

StoredSettings SettingsFile::Write(const Options& options, const std::vector<StoredShortcut>& shortcuts)
{
    // Read again just before the write: another program may have changed the
    // file meanwhile, or let go of a file it held when it was last read.
    StoredText file = FStorage.ReadText(FPath);
    if (file.State == StoredFileState::Unreadable)
        throw VantrooError(NotWrittenOverText(FPath, file.Reason));

    StoredSettings written{options, shortcuts};
    // An entry without a folder is no shortcut, and would not read back.
    std::erase_if(written.Shortcuts, [](const StoredShortcut& s) { return s.Path.empty(); });
    // A file changed meanwhile is merged; one deleted meanwhile is written
    // afresh with everything the caller has.
    if (file.State == StoredFileState::Read && !(FBaseState == StoredFileState::Read && file.Text == FBaseText))
        written = MergeSettings(FBase, written, Parse(file.Text));

    IniFile ini(file.State == StoredFileState::Read ? file.Text : std::string(), FStorage.NewFileLineEnd());
    ini.WriteBool(kOptions, "WarnWeakKey", written.Options.WarnWeakKey);
    ini.WriteBool(kOptions, "ConfirmExit", written.Options.ConfirmExit);
    ini.WriteBool(kOptions, "DClickEdits", written.Options.DoubleClickEdits);
    ini.WriteBool(kOptions, "RunOnStarup", written.Options.RunAtStartup);
    ini.WriteBool(kOptions, "SwitchFileDialogs", written.Options.SwitchFileDialogs);
    std::vector<std::pair<std::string, std::string>> keys;
    if (!written.Shortcuts.empty()) {
        keys.reserve(written.Shortcuts.size() * 2 + 1);
        keys.emplace_back("Count", std::to_string(written.Shortcuts.size()));
        for (std::size_t i = 0; i < written.Shortcuts.size(); ++i) {
            const std::string index = std::to_string(i);
            keys.emplace_back(index + "Path", written.Shortcuts[i].Path);
            keys.emplace_back(index + "ShortCut", std::to_string(written.Shortcuts[i].Key));
        }
    }
    try {
        ini.ReplaceKeys(kShortcuts, OwnShortcutKey, keys);
    } catch (const std::invalid_argument&) {
        // A line break cannot be stored in a line of the file.
        throw VantrooError("Unable to write to " + FPath);
    }
    std::string text = ini.Text();
    FStorage.Write(FPath, text);
    FBaseState = StoredFileState::Read;
    FBaseText = std::move(text);
    FBase = written;
    return written;
}

}  // namespace vantroo
