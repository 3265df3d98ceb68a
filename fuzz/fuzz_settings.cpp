// The settings loader over any file text: LoadOptions and LoadShortcuts never
// crash, SaveSettings writes a file that holds exactly the table and options
// in memory, and loading that file and saving again twice comes back to the
// same text (equal paths swap places at each load, as adding does).
//
// Input: the settings file's text.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

struct Loaded {
    ControllerRig Rig;
    std::string Saved;
    std::string Error;

    explicit Loaded(const std::string& text)
    {
        Rig.Storage.Files[ControllerRig::kPath] = text;
        Rig.Controller.Start();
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
}

bool SortedByPath(const Table& table)
{
    for (std::size_t i = 1; i < table.size(); ++i)
        if (CompareIgnoringCase(table[i - 1].first, table[i].first) > 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A huge Count only makes empty entries, up to the loader's cap, and
    // takes seconds under the sanitizers: the unit tests and the settings
    // benchmark cover it; here it would only end the run as a timeout.
    if (IniFile(text).ReadInteger("Shortcuts", "Count", 0) > 2000)
        return -1;

    const Loaded first(text);
    if (!first.Error.empty())
        Fail("a loaded file could not be saved:", first.Error);
    CheckSavedFile(first);
    const Table table = TableOf(first.Rig.Controller);
    if (!SortedByPath(table))
        Fail("the loaded table is not sorted");

    const Loaded second(first.Saved);
    if (!second.Error.empty())
        Fail("a saved file could not be saved again:", second.Error);
    CheckSavedFile(second);
    Table again = TableOf(second.Rig.Controller);
    if (!SortedByPath(again))
        Fail("the reloaded table is not sorted");
    const MainController& a = first.Rig.Controller;
    const MainController& b = second.Rig.Controller;
    if (a.CurrentOptions() != b.CurrentOptions())
        Fail("options changed on reloading");
    Table sortedA = table;
    std::sort(sortedA.begin(), sortedA.end());
    std::sort(again.begin(), again.end());
    if (sortedA != again)
        Fail("the reloaded table holds other entries");

    // Equal paths come back reversed at each load, so a second round trip
    // restores the first saved text exactly.
    const Loaded third(second.Saved);
    if (third.Saved != first.Saved)
        Fail("save, load, save, load, save does not come back to the same text:",
             "\n--- first save\n" + first.Saved + "\n--- second\n" + second.Saved + "\n--- third\n"
                 + third.Saved);
    return 0;
}
