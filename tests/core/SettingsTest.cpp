#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Fakes.h"
#include "core/IniFile.h"
#include "core/SettingsFile.h"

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
    rig.Controller.Start();
    EXPECT_EQ(rig.Storage.Reads, 1) << "options and shortcuts come from one read";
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
        rig.Controller.Start();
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

TEST(Settings, EntriesStoredOutOfOrderLoadSortedAndSaveRenumberedInPlace)
{
    ControllerRig rig;
    rig.Storage.Files[rig.kPath] =
        "; kept comment\r\n"
        "[Shortcuts]\r\n"
        "Count=3\r\n"
        "0Path=/srv/Books\r\n0ShortCut=49220\r\n"
        "1Path=/srv/apps\r\n1ShortCut=$C045\r\n"
        "2Path=/home\r\n"
        "5Path=/beyond/count\r\n"
        "Foreign=kept in its section\r\n"
        "[Other]\r\nKeep=me\r\n";
    rig.Controller.Start();
    EXPECT_EQ(Table(rig.Controller),
              (std::vector<std::pair<std::string, ShortcutCode>>{
                  {"/beyond/count", 0}, {"/home", 0}, {"/srv/apps", 0xC045}, {"/srv/Books", kCtrlAltD}}));
    EXPECT_TRUE(rig.Registrar.Held(kModControl | kModAlt, 0x44));

    rig.Controller.SaveSettings();
    EXPECT_EQ(rig.File(),
              "; kept comment\r\n"
              "[Shortcuts]\r\nCount=4\r\n"
              "0Path=/beyond/count\r\n0ShortCut=0\r\n"
              "1Path=/home\r\n1ShortCut=0\r\n"
              "2Path=/srv/apps\r\n2ShortCut=49221\r\n"
              "3Path=/srv/Books\r\n3ShortCut=49220\r\n"
              "Foreign=kept in its section\r\n"
              "[Other]\r\nKeep=me\r\n"
              "\r\n[Options]\r\nWarnWeakKey=1\r\nConfirmExit=1\r\nDClickEdits=0\r\nRunOnStarup=1\r\nSwitchFileDialogs=1\r\n");
}

// Count says nothing about which entries there are: every entry present is
// read, none is made up, and an entry without a folder is no shortcut.
TEST(Settings, EveryEntryPresentIsReadWhateverCountSays)
{
    const struct {
        const char* shortcuts;  // body of the Shortcuts section
        std::vector<std::pair<std::string, ShortcutCode>> expected;
    } cases[] = {
        {"", {}},
        {"Count=0\n0Path=/a\n", {{"/a", 0}}},
        {"Count=-2\n0Path=/a\n", {{"/a", 0}}},
        {"Count=two\n0Path=/a\n", {{"/a", 0}}},
        {"Count=99999999999\n0Path=/a\n", {{"/a", 0}}},
        {"Count=2147483647\n0Path=/a\n", {{"/a", 0}}},
        {"Count=3\n0Path=/a\n0ShortCut=0xC044\n", {{"/a", kCtrlAltD}}},
        {"Count=1\n0Path=/a\n0ShortCut=65601\n", {{"/a", 65}}},
        {"Count=1\n0Path=/a\n0ShortCut=-1\n", {{"/a", 65535}}},
        {"Count=1\n0Path=/a\n0ShortCut=49220ab\n", {{"/a", 0}}},
        {"Count=2\n0ShortCut=49220\n1Path=\n1ShortCut=$c044\n2Path=/b\n", {{"/b", 0}}},
        {"0Path=/a\n12Path=/c\n3path=/b\n3SHORTCUT=49220\n", {{"/a", 0}, {"/b", kCtrlAltD}, {"/c", 0}}},
        {"00Path=/a\n-1Path=/b\n+2Path=/c\n1 Path=/d\nPath=/e\n", {}},
    };
    for (const auto& c : cases) {
        ControllerRig rig;
        rig.Storage.Files[rig.kPath] = std::string("[Shortcuts]\n") + c.shortcuts;
        rig.Controller.Start();
        EXPECT_EQ(Table(rig.Controller), c.expected) << c.shortcuts;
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

TEST(Settings, RefusedCombinationLoadsWithoutABoxMarkedNotBoundAndIsWrittenBack)
{
    ControllerRig rig;
    rig.Registrar.Refused.insert({kModControl | kModAlt, 0x44});
    rig.Storage.Files[rig.kPath] = "[Shortcuts]\nCount=2\n0Path=/a\n0ShortCut=49220\n1Path=/b\n1ShortCut=49221\n";
    rig.Controller.Start();
    ASSERT_EQ(rig.Controller.Shortcuts().Count(), 2);
    EXPECT_EQ(rig.Controller.Shortcuts()[0].Status(), KeyStatus::NotBound);
    EXPECT_EQ(rig.Controller.Shortcuts()[1].Status(), KeyStatus::Bound);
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
    rig.Controller.Start();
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
    rig.Controller.Start();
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
    rig.Controller.Start();
    rig.Storage.FailWrites = true;
    EXPECT_FALSE(rig.Controller.SaveAndRelease());
    EXPECT_EQ(rig.Messages.Shown, std::vector<std::string>{"error: Unable to write to /cfg/vantroo.ini."});
    EXPECT_TRUE(rig.Registrar.Held(kModControl | kModAlt, 0x44));

    rig.Storage.FailWrites = false;
    EXPECT_TRUE(rig.Controller.SaveAndRelease());
    EXPECT_TRUE(rig.Registrar.Grabs.empty());
}

// A file read, one change made, saved and read again: every entry that was
// there is there, in its order, and everything Vantroo does not own stays.
TEST(Settings, ARoundTripThroughAChangeKeepsEveryEntryAndWhatVantrooDoesNotOwn)
{
    using Entries = std::vector<std::pair<std::string, ShortcutCode>>;
    const struct {
        const char* what;
        std::string file;
        Entries table;                  // as loaded, in table order
        std::vector<std::string> kept;  // lines still there after the saves, in this order
    } cases[] = {
        {"a Count beyond 32 bits", "[Shortcuts]\nCount=99999999999\n0Path=/a\n0ShortCut=49220\n1Path=/b\n",
         {{"/a", kCtrlAltD}, {"/b", 0}}, {}},
        {"a Count of 999999999 with one entry", "[Shortcuts]\r\nCount=999999999\r\n0Path=/a\r\n", {{"/a", 0}}, {}},
        {"holes between the indexes", "[Shortcuts]\nCount=2\n0Path=/c\n3Path=/a\n7Path=/b\n7ShortCut=49220\n",
         {{"/a", 0}, {"/b", kCtrlAltD}, {"/c", 0}}, {}},
        {"entries without a folder", "[Shortcuts]\nCount=3\n0ShortCut=49220\n1Path=\n1ShortCut=5\n2Path=/x\n",
         {{"/x", 0}}, {}},
        {"foreign keys in the list's section",
         "[Shortcuts]\nNote=mine\nCount=1\n0Path=/a\n07Path=/not/an/entry\n; a comment\nZ=last\n", {{"/a", 0}},
         {"[Shortcuts]", "Note=mine", "07Path=/not/an/entry", "; a comment", "Z=last"}},
        {"the order of the sections",
         "[First]\nx=1\n[Shortcuts]\nCount=1\n0Path=/a\n[Options]\nConfirmExit=0\n[Last]\ny=2\n", {{"/a", 0}},
         {"[First]", "x=1", "[Shortcuts]", "[Options]", "ConfirmExit=0", "[Last]", "y=2"}},
        {"CRLF lines", "[Other]\r\nk=v\r\n[Shortcuts]\r\nCount=1\r\n0Path=/a\r\n0ShortCut=49220\r\n",
         {{"/a", kCtrlAltD}}, {"[Other]\r", "k=v\r", "[Shortcuts]\r"}},
        {"shortcuts that share a folder",
         "[Shortcuts]\nCount=4\n0Path=/data\n0ShortCut=1\n1Path=/DATA\n1ShortCut=2\n2Path=/a\n3Path=/data\n"
         "3ShortCut=3\n",
         {{"/a", 0}, {"/data", 1}, {"/DATA", 2}, {"/data", 3}}, {}},
        {"a second list section shadowed by the first",
         "[Shortcuts]\nCount=1\n0Path=/a\n[Other]\nk=v\n[shortcuts]\n0Path=/shadowed\nfor=me\n", {{"/a", 0}},
         {"[Other]", "k=v", "[shortcuts]", "for=me"}},
    };
    const auto lines = [](const std::string& text) {
        std::vector<std::string> result;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t end = std::min(text.find('\n', pos), text.size());
            result.push_back(text.substr(pos, end - pos));
            pos = end + 1;
        }
        return result;
    };
    const auto inOrder = [&](const std::string& text, const std::vector<std::string>& wanted) {
        const std::vector<std::string> all = lines(text);
        auto at = all.begin();
        for (const std::string& line : wanted) {
            at = std::find(at, all.end(), line);
            if (at == all.end())
                return false;
        }
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerRig rig;
        rig.Shell.EveryPathIsAFolder = true;
        rig.Storage.Files[rig.kPath] = c.file;
        rig.Controller.Start();
        ASSERT_EQ(Table(rig.Controller), c.table);

        // An unrelated change: a New, saved.
        ASSERT_EQ(RunCommand(rig.Controller, {ShortcutCommand::Verb::Add, "/new", std::nullopt, false}).Status, 0);
        ControllerRig reread;
        reread.Storage.Files = rig.Storage.Files;
        reread.Controller.Start();
        Entries withNew = c.table;
        withNew.insert(std::find_if(withNew.begin(), withNew.end(),
                                    [](const auto& e) { return CompareIgnoringCase(e.first, "/new") >= 0; }),
                       {"/new", 0});
        EXPECT_EQ(Table(reread.Controller), withNew) << reread.File();
        EXPECT_EQ(IniFile(reread.File()).ReadString("Shortcuts", "Count"), std::to_string(withNew.size()));
        EXPECT_TRUE(inOrder(reread.File(), c.kept)) << reread.File();

        // And undone again: the table, the list's place and everything else
        // as they were.
        ASSERT_EQ(RunCommand(reread.Controller, {ShortcutCommand::Verb::Remove, "/new", std::nullopt, false})
                      .Status,
                  0);
        ControllerRig last;
        last.Storage.Files = reread.Storage.Files;
        last.Controller.Start();
        EXPECT_EQ(Table(last.Controller), c.table);
        EXPECT_TRUE(inOrder(last.File(), c.kept)) << last.File();
        // Nothing but the entries read: no made-up root folders, no blank rows.
        const IniFile saved(last.File());
        const std::string beyond = std::to_string(c.table.size());
        EXPECT_EQ(saved.ReadString("Shortcuts", "Count"), c.table.empty() ? std::nullopt : std::optional(beyond));
        EXPECT_FALSE(saved.ReadString("Shortcuts", beyond + "Path")) << last.File();
        EXPECT_FALSE(saved.ReadString("Shortcuts", beyond + "ShortCut")) << last.File();
    }
}

// With every load and save, --remove FOLDER takes the first of the shortcuts
// that share the folder, as the list shows them: the same one each time.
TEST(Settings, RemovingASharedFolderTakesTheFirstShownEachTime)
{
    ControllerRig rig;
    rig.Storage.Files[rig.kPath] = "[Shortcuts]\nCount=3\n0Path=/data\n0ShortCut=1\n1Path=/data\n1ShortCut=2\n"
                                   "2Path=/data\n2ShortCut=3\n";
    std::map<std::string, std::string> files = rig.Storage.Files;
    for (const ShortcutCode gone : {1, 2}) {
        ControllerRig run;
        run.Storage.Files = files;
        run.Controller.Start();
        ASSERT_EQ(run.Controller.Shortcuts()[0].Key(), gone);
        ASSERT_EQ(RunCommand(run.Controller, {ShortcutCommand::Verb::Remove, "/data", std::nullopt, false}).Status,
                  0);
        files = run.Storage.Files;
    }
    ControllerRig last;
    last.Storage.Files = files;
    last.Controller.Start();
    EXPECT_EQ(Table(last.Controller), (std::vector<std::pair<std::string, ShortcutCode>>{{"/data", 3}}));
}

// A file that is there but could not be read (another program held it at
// start) is reported, never written over, and its shortcuts come back with
// the first save once it can be read: none is lost, at that save or later.
TEST(Settings, AFileThatCouldNotBeReadIsReportedAndNeverWrittenOver)
{
    std::string file = "[Options]\nConfirmExit=0\n[Shortcuts]\nCount=33\n";
    for (int i = 0; i < 33; ++i)
        file += std::to_string(i) + "Path=/f" + std::to_string(i) + "\n";
    ControllerRig rig;
    rig.Shell.EveryPathIsAFolder = true;
    rig.Storage.Files[rig.kPath] = file;
    rig.Storage.Unreadable.insert(rig.kPath);
    rig.Clock.RunAtOnce = false;
    rig.Controller.Start();
    rig.Controller.ShowAtStart(false);
    rig.Clock.Advance(0);
    // Told without a box, which would hold up an unattended start.
    EXPECT_TRUE(rig.Messages.Shown.empty());
    EXPECT_EQ(rig.Form.TrayNotices,
              std::vector<std::string>{"Unable to read /cfg/vantroo.ini (held by another program). Vantroo "
                                       "runs without the shortcuts stored there, and saves nothing over the file "
                                       "until it can read it."});
    EXPECT_EQ(rig.Controller.Shortcuts().Count(), 0);

    const ShortcutCommandAnswer refused =
        RunCommand(rig.Controller, {ShortcutCommand::Verb::Add, "/mine", std::nullopt, false});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Error, "Nothing was saved to /cfg/vantroo.ini: the file is there but could not be read (held "
                             "by another program), and saving over it would lose what it holds.");
    EXPECT_FALSE(rig.Controller.SaveAndRelease());  // Exit: refused too, Vantroo runs on
    EXPECT_EQ(rig.File(), file);
    EXPECT_EQ(rig.Storage.Writes, 0);

    // Let go: the next save takes in what the file holds.
    rig.Storage.Unreadable.clear();
    ASSERT_EQ(RunCommand(rig.Controller, {ShortcutCommand::Verb::Add, "/mine", std::nullopt, false}).Status, 0);
    EXPECT_EQ(rig.Controller.Shortcuts().Count(), 34);
    EXPECT_FALSE(rig.Controller.CurrentOptions().ConfirmExit);
    EXPECT_TRUE(rig.Controller.SaveAndRelease());
    ControllerRig reread;
    reread.Storage.Files = rig.Storage.Files;
    reread.Controller.Start();
    EXPECT_EQ(reread.Controller.Shortcuts().Count(), 34);
    EXPECT_FALSE(reread.Controller.CurrentOptions().ConfirmExit);
}

// Another program changed the file after it was read: the save merges. What
// the caller changed wins, every other change in the file stays.
TEST(Settings, ASaveMergesWhatAnotherProgramChangedMeanwhile)
{
    FakeStorage storage;
    const std::string path = "/cfg/vantroo.ini";
    storage.Files[path] = "[Options]\nWarnWeakKey=1\nConfirmExit=1\nDClickEdits=0\n"
                          "[Shortcuts]\nCount=4\n0Path=/a\n1Path=/b\n1ShortCut=49220\n2Path=/c\n3Path=/d\n";
    SettingsFile settings(storage, path);
    const SettingsRead read = settings.Read();
    ASSERT_EQ(read.State, StoredFileState::Read);
    ASSERT_EQ(read.Shortcuts.size(), 4u);

    // Meanwhile, by hand: /a deleted, /b's key changed, /hand added, two
    // options changed.
    storage.Files[path] = "[Options]\nWarnWeakKey=0\nConfirmExit=1\nDClickEdits=1\n; hand-edited\n"
                          "[Shortcuts]\nCount=4\n0Path=/b\n0ShortCut=49221\n1Path=/c\n2Path=/d\n3Path=/hand\n";
    // The caller: /c deleted, /mine added, DClickEdits and ConfirmExit changed.
    Options options = read.Options;
    options.DoubleClickEdits = false;  // as read: unchanged by the caller
    options.ConfirmExit = false;
    std::vector<StoredShortcut> mine = {{"/a", 0}, {"/b", 49220}, {"/d", 0}, {"/mine", 0}};
    const StoredSettings written = settings.Write(options, mine);

    EXPECT_EQ(written.Shortcuts,
              (std::vector<StoredShortcut>{{"/b", 49221}, {"/d", 0}, {"/mine", 0}, {"/hand", 0}}));
    EXPECT_FALSE(written.Options.WarnWeakKey);     // theirs
    EXPECT_FALSE(written.Options.ConfirmExit);     // mine
    EXPECT_TRUE(written.Options.DoubleClickEdits);  // theirs: the caller did not change it
    EXPECT_EQ(storage.Files[path],
              "[Options]\nWarnWeakKey=0\nConfirmExit=0\nDClickEdits=1\nRunOnStarup=1\nSwitchFileDialogs=1\n; hand-edited\n"
              "[Shortcuts]\nCount=4\n0Path=/b\n0ShortCut=49221\n1Path=/d\n1ShortCut=0\n2Path=/mine\n2ShortCut=0\n"
              "3Path=/hand\n3ShortCut=0\n");

    // What was written is the new base: a later change on either side merges
    // against it, and an unchanged file takes the caller's list as it is.
    mine = {{"/b", 49221}, {"/hand", 0}};
    EXPECT_EQ(settings.Write(written.Options, mine).Shortcuts, mine);
    storage.Files[path] += "4Path=/late\n";
    mine.push_back({"/x", 0});
    EXPECT_EQ(settings.Write(written.Options, mine).Shortcuts,
              (std::vector<StoredShortcut>{{"/b", 49221}, {"/hand", 0}, {"/x", 0}, {"/late", 0}}));
    // The same change made on both sides is one change.
    storage.Files[path] += "4Path=/both\n";
    mine.push_back({"/both", 0});
    EXPECT_EQ(std::count(mine.begin(), mine.end(), StoredShortcut{"/both", 0}), 1);
    const StoredSettings both = settings.Write(written.Options, mine);
    EXPECT_EQ(std::count(both.Shortcuts.begin(), both.Shortcuts.end(), StoredShortcut{"/both", 0}), 1);

    // A file deleted meanwhile is written afresh with everything the caller has.
    storage.Files.clear();
    EXPECT_EQ(settings.Write(written.Options, mine).Shortcuts, mine);
    EXPECT_EQ(SettingsFile(storage, path).Read().Shortcuts, mine);
}

// The controller takes in what a merge wrote, so the hand-made shortcut is
// a binding, shown, and survives every later save too.
TEST(Settings, AShortcutAddedByHandWhileVantrooRunsSurvivesItsSaves)
{
    ControllerRig rig;
    rig.Shell.EveryPathIsAFolder = true;
    rig.Storage.Files[rig.kPath] = "[Options]\nConfirmExit=1\n[Shortcuts]\nCount=1\n0Path=/a\n";
    rig.Controller.Start();
    rig.Storage.Files[rig.kPath] =
        "[Options]\nConfirmExit=0\n[Shortcuts]\nCount=2\n0Path=/a\n1Path=/hand\n1ShortCut=49220\n";
    ASSERT_EQ(RunCommand(rig.Controller, {ShortcutCommand::Verb::Add, "/new", std::nullopt, false}).Status, 0);
    EXPECT_EQ(Table(rig.Controller), (std::vector<std::pair<std::string, ShortcutCode>>{
                                         {"/a", 0}, {"/hand", kCtrlAltD}, {"/new", 0}}));
    EXPECT_TRUE(rig.Registrar.Held(kModControl | kModAlt, 0x44));
    EXPECT_FALSE(rig.Controller.CurrentOptions().ConfirmExit);
    EXPECT_FALSE(rig.Form.Checks.value().ConfirmExit);
    ASSERT_EQ(RunCommand(rig.Controller, {ShortcutCommand::Verb::Remove, "/a", std::nullopt, false}).Status, 0);
    EXPECT_TRUE(rig.Controller.SaveAndRelease());
    EXPECT_EQ(rig.File(), "[Options]\nConfirmExit=0\nWarnWeakKey=1\nDClickEdits=0\nRunOnStarup=1\nSwitchFileDialogs=1\n[Shortcuts]\n"
                          "Count=2\n0Path=/hand\n0ShortCut=49220\n1Path=/new\n1ShortCut=0\n");
}
