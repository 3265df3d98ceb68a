#include <gtest/gtest.h>

#include <algorithm>

#include "Fakes.h"
#include "core/IniFile.h"

using namespace vantroo;
using namespace vantroo::testing;

namespace {

constexpr ShortcutCode kCtrlAltD = 0x4000 | 0x8000 | 0x44;

std::vector<std::pair<std::string, ShortcutCode>> Table(const MainController& c)
{
    std::vector<std::pair<std::string, ShortcutCode>> entries;
    for (int i = 0; i < c.Shortcuts().Count(); ++i)
        entries.emplace_back(c.Shortcuts().Path(i), c.Shortcuts()[i].Key());
    return entries;
}

}  // namespace

TEST(Settings, FirstRunTakesDefaultsAndFirstSaveWritesOnlyOptions)
{
    ControllerRig rig;
    rig.Controller.FormCreate();
    EXPECT_TRUE(rig.Controller.CurrentOptions().WarnWeakKey);
    EXPECT_TRUE(rig.Controller.CurrentOptions().ConfirmExit);
    EXPECT_FALSE(rig.Controller.CurrentOptions().DoubleClickEdits);
    EXPECT_TRUE(rig.Controller.CurrentOptions().RunAtStartup);
    EXPECT_EQ(rig.Controller.Shortcuts().Count(), 0);
    EXPECT_EQ(rig.List.Status, kNoShortcutsStatus);

    rig.Controller.SaveSettings();
    EXPECT_EQ(rig.File(), "[Options]\nWarnWeakKey=1\nConfirmExit=1\nDClickEdits=0\nRunOnStarup=1\nSwitchFileDialogs=1\n");
    EXPECT_TRUE(rig.Startup.Present);
}

TEST(Settings, ANewFileTakesThePlatformsLineEndAnExistingOneKeepsItsOwn)
{
    const struct {
        const char* before;  // nullptr: no file yet
        const char* platformEnd;
        const char* end;
    } cases[] = {
        {nullptr, "\r\n", "\r\n"},
        {nullptr, "\n", "\n"},
        {"", "\r\n", "\r\n"},
        {"[Other]\nA=1\n", "\r\n", "\n"},
        {"[Other]\r\nA=1\r\n", "\n", "\r\n"},
    };
    for (const auto& c : cases) {
        ControllerRig rig;
        rig.Storage.LineEnd = c.platformEnd;
        if (c.before)
            rig.Storage.Files[ControllerRig::kPath] = c.before;
        rig.Controller.FormCreate();
        ASSERT_TRUE(rig.Controller.AddShortcut("/a", 0));
        rig.Controller.SaveSettings();
        const std::string text = rig.File();
        std::string withoutCr = text;
        std::erase(withoutCr, '\r');
        const std::size_t lines = std::size_t(std::count(text.begin(), text.end(), '\n'));
        EXPECT_NE(text.find(std::string("[Shortcuts]") + c.end + "Count=1" + c.end), std::string::npos) << text;
        if (std::string(c.end) == "\r\n")
            EXPECT_EQ(text.size() - withoutCr.size(), lines) << "every line ends in CR LF: " << text;
        else
            EXPECT_EQ(text, withoutCr) << "no CR in an LF file";
    }
}

TEST(Settings, EntriesStoredOutOfOrderLoadSortedAndSaveRenumbered)
{
    ControllerRig rig;
    rig.Storage.Files[rig.kPath] =
        "; kept comment\r\n"
        "[Shortcuts]\r\n"
        "Count=3\r\n"
        "0Path=/srv/Books\r\n0ShortCut=49220\r\n"
        "1Path=/srv/apps\r\n1ShortCut=$C045\r\n"
        "2Path=/home\r\n"
        "5Path=/stale\r\n"
        "Foreign=dropped with its section\r\n"
        "[Other]\r\nKeep=me\r\n";
    rig.Controller.FormCreate();
    EXPECT_EQ(Table(rig.Controller),
              (std::vector<std::pair<std::string, ShortcutCode>>{
                  {"/home", 0}, {"/srv/apps", 0xC045}, {"/srv/Books", kCtrlAltD}}));
    EXPECT_TRUE(rig.Registrar.Held(kModControl | kModAlt, 0x44));

    rig.Controller.SaveSettings();
    EXPECT_EQ(rig.File(),
              "; kept comment\r\n"
              "[Other]\r\nKeep=me\r\n"
              "\r\n[Options]\r\nWarnWeakKey=1\r\nConfirmExit=1\r\nDClickEdits=0\r\nRunOnStarup=1\r\nSwitchFileDialogs=1\r\n"
              "\r\n[Shortcuts]\r\nCount=3\r\n"
              "0Path=/home\r\n0ShortCut=0\r\n"
              "1Path=/srv/apps\r\n1ShortCut=49221\r\n"
              "2Path=/srv/Books\r\n2ShortCut=49220\r\n");
}

TEST(Settings, CountAndCodeReading)
{
    const struct {
        const char* shortcuts;  // body of the Shortcuts section
        std::vector<std::pair<std::string, ShortcutCode>> expected;
    } cases[] = {
        {"", {}},
        {"Count=0\n0Path=/a\n", {}},
        {"Count=-2\n0Path=/a\n", {}},
        {"Count=two\n0Path=/a\n", {}},
        {"Count=2\n0Path=/a\n0ShortCut=0xC044\n", {{"/", 0}, {"/a", kCtrlAltD}}},
        {"Count=1\n0Path=/a\n0ShortCut=65601\n", {{"/a", 65}}},
        {"Count=1\n0Path=/a\n0ShortCut=-1\n", {{"/a", 65535}}},
        {"Count=1\n0Path=/a\n0ShortCut=49220ab\n", {{"/a", 0}}},
        {"Count=1\n0Path=\n0ShortCut=$c044\n", {{"", kCtrlAltD}}},
    };
    for (const auto& c : cases) {
        ControllerRig rig;
        rig.Storage.Files[rig.kPath] = std::string("[Shortcuts]\n") + c.shortcuts;
        rig.Controller.FormCreate();
        EXPECT_EQ(Table(rig.Controller), c.expected) << c.shortcuts;
    }
}

// A missing path is the root of the platform's file system: "/" here, the
// system drive's root where the storage says so.
TEST(Settings, AMissingPathIsThePlatformsRootFolder)
{
    for (const std::string root : {"/", "C:\\"}) {
        ControllerRig rig;
        rig.Storage.Root = root;
        rig.Storage.Files[rig.kPath] = "[Shortcuts]\nCount=2\n1Path=/a\n";
        rig.Controller.FormCreate();
        const std::vector<std::pair<std::string, ShortcutCode>> expected = {{"/a", 0}, {root, 0}};
        auto table = Table(rig.Controller);
        std::sort(table.begin(), table.end());
        auto sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(table, sorted) << root;
    }
}

TEST(Settings, BooleanReading)
{
    const struct {
        const char* value;
        bool weak;  // default true
        bool dclick;  // default false
    } cases[] = {
        {"2", true, true}, {"-1", true, true}, {"0x1", true, true}, {"0", false, false},
        {"yes", true, false}, {"true", true, false}, {"", true, false},
    };
    for (const auto& c : cases) {
        ControllerRig rig;
        rig.Storage.Files[rig.kPath] = std::string("[options]\nwarnweakkey=") + c.value +
                                       "\nDCLICKEDITS=" + c.value + "\n";
        rig.Controller.LoadOptions();
        EXPECT_EQ(rig.Controller.CurrentOptions().WarnWeakKey, c.weak) << c.value;
        EXPECT_EQ(rig.Controller.CurrentOptions().DoubleClickEdits, c.dclick) << c.value;
    }
}

TEST(Settings, RefusedCombinationLoadsSilentlyAndIsWrittenBack)
{
    ControllerRig rig;
    rig.Registrar.Refused.insert({kModControl | kModAlt, 0x44});
    rig.Storage.Files[rig.kPath] = "[Shortcuts]\nCount=2\n0Path=/a\n0ShortCut=49220\n1Path=/b\n1ShortCut=49221\n";
    rig.Controller.FormCreate();
    ASSERT_EQ(rig.Controller.Shortcuts().Count(), 2);
    EXPECT_FALSE(rig.Controller.Shortcuts()[0].Registered());
    EXPECT_TRUE(rig.Controller.Shortcuts()[1].Registered());
    EXPECT_TRUE(rig.Messages.Shown.empty());
    rig.Controller.SaveSettings();
    EXPECT_NE(rig.File().find("0ShortCut=49220"), std::string::npos);
}

TEST(Settings, SaveWithEmptyTableRemovesTheSection)
{
    ControllerRig rig;
    rig.Storage.Files[rig.kPath] = "[Shortcuts]\nCount=1\n0Path=/a\n[Options]\nConfirmExit=0\n";
    rig.Controller.LoadOptions();  // no shortcuts loaded
    rig.Controller.SaveSettings();
    EXPECT_EQ(rig.File(), "[Options]\nConfirmExit=0\nWarnWeakKey=1\nDClickEdits=0\nRunOnStarup=1\nSwitchFileDialogs=1\n");
}

TEST(Settings, FailedSaveKeepsTheFileAndSkipsTheStartupEntry)
{
    ControllerRig rig;
    rig.Storage.Files[rig.kPath] = "[Options]\nRunOnStarup=0\n";
    rig.Controller.FormCreate();
    SetOption(rig.Controller, &Options::RunAtStartup, true);
    rig.Storage.FailWrites = true;
    try {
        rig.Controller.SaveSettings();
        FAIL() << "no error";
    } catch (const VantrooError& error) {
        EXPECT_EQ(ErrorReportText(error.what()), "Unable to write to /cfg/vantroo.ini.");
    }
    EXPECT_EQ(rig.File(), "[Options]\nRunOnStarup=0\n");
    EXPECT_FALSE(rig.Startup.Present);
}

TEST(Settings, StartupEntryFollowsTheOption)
{
    ControllerRig rig;
    rig.Controller.FormCreate();
    rig.Controller.SaveSettings();
    EXPECT_TRUE(rig.Startup.Present);
    SetOption(rig.Controller, &Options::RunAtStartup, false);
    rig.Controller.SaveSettings();
    EXPECT_FALSE(rig.Startup.Present);

    SetOption(rig.Controller, &Options::RunAtStartup, true);
    rig.Startup.FailWrite = true;
    try {
        rig.Controller.SaveSettings();
        FAIL() << "no error";
    } catch (const VantrooError& error) {
        // The closing apostrophe sorts before ".", so no full stop is added.
        EXPECT_EQ(ErrorReportText(error.what()), "Failed to set data for 'Vantroo'");
    }
    EXPECT_NE(rig.File().find("RunOnStarup=1"), std::string::npos);  // the file was written first
}

TEST(Settings, CloseSavesThenFreesEveryKeyUnlessTheSaveFails)
{
    ControllerRig rig;
    rig.Storage.Files[rig.kPath] = "[Shortcuts]\nCount=1\n0Path=/a\n0ShortCut=49220\n";
    rig.Controller.FormCreate();
    rig.Storage.FailWrites = true;
    EXPECT_FALSE(rig.Controller.FormClose());
    EXPECT_EQ(rig.Messages.Shown, std::vector<std::string>{"error: Unable to write to /cfg/vantroo.ini."});
    EXPECT_TRUE(rig.Registrar.Held(kModControl | kModAlt, 0x44));

    rig.Storage.FailWrites = false;
    EXPECT_TRUE(rig.Controller.FormClose());
    EXPECT_TRUE(rig.Registrar.Grabs.empty());
}

TEST(Settings, HugeCountIsBounded)
{
    ControllerRig rig;
    rig.Storage.Files[rig.kPath] = "[Shortcuts]\nCount=2147483647\n";
    rig.Controller.LoadShortcuts();
    EXPECT_EQ(rig.Controller.Shortcuts().Count(), 100000);
}
