// The settings loader over any file text: loading never crashes and takes
// every entry the file holds; a save writes exactly the table and options in
// memory and never fewer entries than were read, less those the user
// deleted; loading that file again gives the same table in the same order,
// and saving it the same text. And a save over a file another program
// changed meanwhile keeps every entry of that file but the one the user
// deleted.
//
// Input: the settings file's text; where it holds a NUL byte, the text before
// it is the file at the start and the text after it the file as another
// program left it before the save. The input's last byte picks the entry the
// user deletes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Fakes.h"
#include "core/IniFile.h"

using namespace vantroo;
using namespace vantroo::testing;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "fuzz_settings: %s %s\n", what, detail.c_str());
    std::abort();
}

using Table = std::vector<std::pair<std::string, ShortcutCode>>;

Table TableOf(const MainController& controller)
{
    Table table;
    const ShortcutTable& shortcuts = controller.Shortcuts();
    for (int i = 0; i < shortcuts.Count(); ++i)
        table.emplace_back(shortcuts.Path(i), shortcuts[i].Key());
    return table;
}

// The entries the file holds, counted by (path, key): every "<n>Path" key of
// the list's section with a folder, n in decimal as written.
std::map<std::pair<std::string, ShortcutCode>, int> EntriesIn(const std::string& text)
{
    const IniFile ini(text);
    std::map<std::pair<std::string, ShortcutCode>, int> entries;
    for (const std::string& name : ini.KeyNames("Shortcuts")) {
        if (name.size() < 5)
            continue;
        const std::string index = name.substr(0, name.size() - 4);
        std::string suffix = name.substr(name.size() - 4);
        for (char& c : suffix)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (suffix != "path" || index.find_first_not_of("0123456789") != std::string::npos ||
            (index.size() > 1 && index[0] == '0'))
            continue;
        const std::string path = ini.ReadString("Shortcuts", name, "");
        if (!path.empty())
            ++entries[{path, ShortcutCode(ini.ReadInteger("Shortcuts", index + "ShortCut", 0) & 0xFFFF)}];
    }
    return entries;
}

std::map<std::pair<std::string, ShortcutCode>, int> Counted(const Table& table)
{
    std::map<std::pair<std::string, ShortcutCode>, int> counts;
    for (const auto& entry : table)
        ++counts[entry];
    return counts;
}

struct Loaded {
    ControllerRig Rig;
    std::string Saved;
    std::string Error;

    explicit Loaded(const std::string& text)
    {
        Rig.Storage.Files[ControllerRig::kPath] = text;
        Rig.Controller.Start();
    }
    void Save()
    {
        Error = Rig.Controller.SaveSettingsQuietly();
        Saved = Rig.File();
    }
};

// The saved text holds the options and the table, in table order.
void CheckSavedFile(const Loaded& loaded)
{
    const MainController& c = loaded.Rig.Controller;
    const IniFile ini(loaded.Saved);
    if (ini.ReadString("Options", "WarnWeakKey") != std::string(c.CurrentOptions().WarnWeakKey ? "1" : "0")
        || ini.ReadString("Options", "ConfirmExit") != std::string(c.CurrentOptions().ConfirmExit ? "1" : "0")
        || ini.ReadString("Options", "DClickEdits") != std::string(c.CurrentOptions().DoubleClickEdits ? "1" : "0")
        || ini.ReadString("Options", "RunOnStarup") != std::string(c.CurrentOptions().RunAtStartup ? "1" : "0"))
        Fail("saved options differ from those in memory");
    const Table table = TableOf(c);
    if (table.empty()) {
        if (ini.ReadString("Shortcuts", "Count"))
            Fail("an empty table left a Count");
        return;
    }
    if (ini.ReadString("Shortcuts", "Count") != std::to_string(table.size()))
        Fail("saved Count differs from the table");
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string index = std::to_string(i);
        if (ini.ReadString("Shortcuts", index + "Path") != table[i].first
            || ini.ReadString("Shortcuts", index + "ShortCut") != std::to_string(table[i].second))
            Fail("saved entry differs from the table", index);
    }
    if (Counted(table) != EntriesIn(loaded.Saved))
        Fail("the saved file holds other entries than the table");
}

bool SortedByPath(const Table& table)
{
    for (std::size_t i = 1; i < table.size(); ++i)
        if (CompareIgnoringCase(table[i - 1].first, table[i].first) > 0)
            return false;
    return true;
}

// The user deletes the entry at row, as the Delete command does.
void DeleteRow(Loaded& loaded, int row)
{
    loaded.Rig.List.Selected = row;
    loaded.Rig.Controller.DeleteSelected();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const unsigned pick = size > 0 ? data[size - 1] : 0;

    if (split != std::string::npos) {
        // The file changed behind Vantroo's back before its save.
        const std::string meanwhile = input.substr(split + 1);
        Loaded loaded(input.substr(0, split));
        const Table before = TableOf(loaded.Rig.Controller);
        std::pair<std::string, ShortcutCode> deleted;
        loaded.Rig.Storage.Files[ControllerRig::kPath] = meanwhile;
        if (!before.empty()) {
            deleted = before[pick % before.size()];
            DeleteRow(loaded, int(pick % before.size()));
        } else {
            loaded.Save();
        }
        const std::string saved = loaded.Rig.File();
        auto theirs = EntriesIn(meanwhile);
        if (!before.empty() && theirs[deleted] > 0 && Counted(before)[deleted] <= theirs[deleted])
            --theirs[deleted];
        const auto written = EntriesIn(saved);
        for (const auto& [entry, count] : theirs) {
            const auto it = written.find(entry);
            if (count > 0 && (it == written.end() || it->second < count))
                Fail("a save lost an entry another program's file held:", entry.first);
        }
        if (Counted(TableOf(loaded.Rig.Controller)) != written)
            Fail("the table did not take in what the merge wrote");
        return 0;
    }

    const std::string& text = input;
    Loaded first(text);
    const Table table = TableOf(first.Rig.Controller);
    if (Counted(table) != EntriesIn(text))
        Fail("the loaded table holds other entries than the file");
    if (!SortedByPath(table))
        Fail("the loaded table is not sorted");
    first.Save();
    if (!first.Error.empty())
        Fail("a loaded file could not be saved:", first.Error);
    CheckSavedFile(first);

    // Loaded again: the same table, equal paths in the same order, and saved
    // again the same text.
    Loaded second(first.Saved);
    if (TableOf(second.Rig.Controller) != table)
        Fail("the reloaded table differs, or its equal paths changed places");
    if (first.Rig.Controller.CurrentOptions() != second.Rig.Controller.CurrentOptions())
        Fail("options changed on reloading");
    second.Save();
    if (second.Saved != first.Saved)
        Fail("load, save, load, save does not come back to the same text:",
             "\n--- first save\n" + first.Saved + "\n--- second\n" + second.Saved);

    // The user deletes one entry: the file holds every other one.
    if (!table.empty()) {
        Loaded third(first.Saved);
        const std::size_t row = pick % table.size();
        DeleteRow(third, int(row));
        Table expected = table;
        expected.erase(expected.begin() + std::ptrdiff_t(row));
        if (Counted(expected) != EntriesIn(third.Rig.File()))
            Fail("a delete wrote other entries than the table less the one deleted");
    }
    return 0;
}
