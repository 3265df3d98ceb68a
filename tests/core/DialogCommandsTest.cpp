#include <gtest/gtest.h>

#include "Fakes.h"
#include "core/LazyShortcutDialog.h"
#include "core/ShortcutText.h"

using namespace vantroo;
using namespace vantroo::testing;
using Focus = IShortcutDialog::Focus;

namespace {

constexpr ShortcutCode kCtrlAltF = 0x4000 | 0x8000 | 0x46;
constexpr ShortcutCode kShiftCtrlF = 0x2000 | 0x4000 | 0x46;
constexpr ShortcutCode kAltF = 0x8000 | 0x46;
constexpr ShortcutCode kCtrlAltG = 0x4000 | 0x8000 | 0x47;
const std::string kWeak = "question: Shortcut Warning";
const std::string kMissing = "question: Folder Warning";
const std::string kNoFolder = "message: You must define a folder.";
const std::string kRefused = std::string("message: ") + kUnableToRegister;

struct DialogCommandRules : ::testing::Test {
    ControllerRig rig;
    void SetUp() override
    {
        rig.Shell.Folders = {"/a", "/b", "/c", "/m", "/z"};
        rig.Controller.Start();
    }
    void Add(const std::string& path, ShortcutCode key) { ASSERT_TRUE(rig.Controller.AddShortcut(path, key)); }
    void Refresh() { rig.Controller.RefreshShortcutList(); }
};

}  // namespace

TEST_F(DialogCommandRules, NewRunsTheChecksInOrderAndKeepsTheInputBetweenShowings)
{
    rig.Dialog.Steps = {
        FakeDialog::Ok("", kAltF),          // no folder: message, key kept
        [](FakeDialog& d) { EXPECT_EQ(d.KeyCode, kAltF); d.FolderText = "/new"; return true; },
        FakeDialog::OkAsIs(),               // weak: Yes; missing folder: Yes
    };
    rig.Messages.Answers = {false, true, true};  // weak No, then weak Yes, folder Yes
    rig.Controller.NewShortcut();
    EXPECT_EQ(rig.Dialog.Caption, "New Folder Shortcut - Vantroo");
    EXPECT_EQ(rig.Dialog.InitialFocus, Focus::Folder);
    EXPECT_EQ(rig.Messages.Shown, (std::vector<std::string>{kNoFolder, kWeak, kWeak, kMissing}));
    const std::string weakText =
        "Warning: the shortcut key combination you have chosen is \"weak.\"\n"
        "Shortcuts should have two or more modifiers (Alt, Ctrl, or Shift) to avoid interfering with "
        "other applications.\nAre you sure you want to use this shortcut?";
    const std::string missingText =
        "The folder you have selected is either invalid or is a removable drive without media present.\n"
        "Are you sure you wish to specify this folder?";
    EXPECT_EQ(rig.Messages.Texts,
              (std::vector<std::string>{"You must define a folder.", weakText, weakText, missingText}));
    ASSERT_EQ(rig.Controller.Shortcuts().Count(), 1);
    EXPECT_EQ(rig.Controller.Shortcuts().Path(0), "/new");  // accepted as typed
    EXPECT_EQ(rig.List.Rows, std::vector<std::string>{"Alt+F\t/new"});
    EXPECT_NE(rig.File().find("0Path=/new"), std::string::npos);
}

TEST_F(DialogCommandRules, WeakKeyQuestionDependsOnOptionAndModifierCount)
{
    const struct {
        ShortcutCode key;
        bool warnOption;
        bool asked;
    } cases[] = {
        {kAltF, true, true},   {kAltF, false, false},    {0x4000 | 0x46, true, true},
        {kShiftCtrlF, true, false}, {kCtrlAltF, true, false}, {0, true, false},
    };
    for (const auto& c : cases) {
        ControllerRig r;
        r.Shell.Folders = {"/a"};
        r.Controller.Start();
        SetOption(r.Controller, &Options::WarnWeakKey, c.warnOption);
        r.Dialog.Steps = {FakeDialog::Ok("/a", c.key)};
        r.Controller.NewShortcut();
        EXPECT_EQ(r.Messages.Shown == std::vector<std::string>{kWeak}, c.asked) << std::hex << c.key;
        EXPECT_EQ(r.Controller.Shortcuts().Count(), 1);
    }
}

TEST_F(DialogCommandRules, NewWithoutKeyIsListedAsNoHotKey)
{
    rig.Dialog.Steps = {FakeDialog::Ok("/a", 0)};
    rig.Controller.NewShortcut();
    EXPECT_EQ(rig.List.Rows, std::vector<std::string>{"(No HotKey)\t/a"});
    EXPECT_EQ(rig.Controller.Shortcuts()[0].Status(), KeyStatus::NoKey);
}

TEST_F(DialogCommandRules, RefusedKeyShowsTheMessageAndTheDialogAgain)
{
    Add("/a", kCtrlAltF);  // held by our own first shortcut
    rig.Registrar.Refused.insert({kModControl | kModAlt, 0x47});  // held by another program
    rig.Dialog.Steps = {FakeDialog::Ok("/b", kCtrlAltF), FakeDialog::Ok("/b", kCtrlAltG), FakeDialog::Cancel()};
    rig.Controller.NewShortcut();
    // Our own shortcut is named as the holder; the other program cannot be.
    const std::string ownHolder = std::string("message: ") + kUnableToRegisterFirstSentence +
                                  "  Ctrl+Alt+F is used by Vantroo for \u201C/a\u201D.";
    EXPECT_EQ(rig.Messages.Shown, (std::vector<std::string>{ownHolder, kRefused}));
    EXPECT_EQ(rig.Controller.Shortcuts().Count(), 1);
    EXPECT_EQ(rig.Storage.Writes, 0);
}

TEST(RefusalText, NamesTheHolderWhereTheDesktopTellsAndKeepsTheOldTextElsewhere)
{
    constexpr ShortcutCode kCtrlAltDown = 0x4000 | 0x8000 | 0x28;
    const std::string first = "Unable to register shortcut.  ";
    const struct {
        HotKeyHolder holder;
        std::string text;
    } cases[] = {
        {{}, kUnableToRegister},
        {HotKeyHolder::ActionOf("GNOME", "Switch to workspace below"),
         first + "Ctrl+Alt+Down is used by GNOME for \u201CSwitch to workspace below\u201D."},
        {HotKeyHolder::ActionOf("KWin", ""), first + "Ctrl+Alt+Down is used by KWin."},
        {HotKeyHolder::CustomShortcutOf("GNOME", "Terminal"),
         first + "Ctrl+Alt+Down is used by your GNOME custom shortcut \u201CTerminal\u201D."},
        {HotKeyHolder::CustomShortcutOf("GNOME", ""), first + "Ctrl+Alt+Down is used by one of your GNOME custom shortcuts."},
        {HotKeyHolder::ConfigurationLineOf("sway", "/home/u/.config/sway/keys", 12),
         first + "Ctrl+Alt+Down is bound in sway's configuration at /home/u/.config/sway/keys, line 12."},
        {HotKeyHolder::ConfigurationLineOf("sway", "", 3), first + "Ctrl+Alt+Down is bound in sway's configuration, line 3."},
        {HotKeyHolder::NotApproved(), first + "Ctrl+Alt+Down was not approved by the desktop."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefusalText(kCtrlAltDown, c.holder, nullptr), c.text);
}

TEST(RefusalText, LostKeysNameTheHoldersThatAreKnown)
{
    const HotKeyHolder sway = HotKeyHolder::ConfigurationLineOf("sway", "/c/config", 7);
    EXPECT_EQ(LostKeysText({{kCtrlAltF, sway}, {kCtrlAltG, {}}}, nullptr),
              "The desktop did not let Vantroo bind these hot keys again, so they no longer work: Ctrl+Alt+F, "
              "Ctrl+Alt+G. Ctrl+Alt+F is bound in sway's configuration at /c/config, line 7.");
    EXPECT_EQ(LostKeysText({{kCtrlAltG, {}}}, nullptr),
              "The desktop did not let Vantroo bind these hot keys again, so they no longer work: Ctrl+Alt+G.");
}

TEST_F(DialogCommandRules, RefusalsNameTheHolderVantroosOwnShortcutsIncluded)
{
    Add("/a", kCtrlAltF);
    Refresh();
    rig.Registrar.Refused.insert({kModControl | kModAlt, 0x47});
    rig.Registrar.DesktopHolders[{kModControl | kModAlt, 0x47}] = HotKeyHolder::ActionOf("KWin", "Zoom");
    // Vantroo's own key is named by its own shortcut, whatever the desktop says.
    rig.Registrar.DesktopHolders[{kModControl | kModAlt, 0x46}] = HotKeyHolder::ActionOf("KWin", "Own");
    const std::string named = "message: Unable to register shortcut.  Ctrl+Alt+G is used by KWin for \u201CZoom\u201D.";
    const std::string own = "message: Unable to register shortcut.  Ctrl+Alt+F is used by Vantroo for \u201C/a\u201D.";
    // New: Vantroo's own key, then the desktop's.
    rig.Dialog.Steps = {FakeDialog::Ok("/b", kCtrlAltF), FakeDialog::Ok("/b", kCtrlAltG), FakeDialog::Cancel()};
    rig.Controller.NewShortcut();
    EXPECT_EQ(rig.Messages.Shown, (std::vector<std::string>{own, named}));
    // Edit: the desktop's key; keeping its own key is no refusal.
    rig.Messages.Shown.clear();
    rig.List.SetSelectedIndex(0);
    rig.Dialog.Steps = {FakeDialog::Ok("/a", kCtrlAltG), FakeDialog::Cancel()};
    rig.Controller.EditSelected();
    EXPECT_EQ(rig.Messages.Shown, std::vector<std::string>{named});
    EXPECT_EQ(rig.Controller.Shortcuts()[0].Key(), kCtrlAltF);
}

TEST_F(DialogCommandRules, CancelChangesNothing)
{
    Add("/a", kCtrlAltF);
    Add("/b", 0);
    Refresh();
    rig.List.SetSelectedIndex(1);
    rig.Dialog.Steps = {FakeDialog::Cancel()};
    rig.Controller.NewShortcut();
    EXPECT_EQ(rig.Storage.Writes, 0);
    EXPECT_EQ(rig.List.Selected, 1);
    EXPECT_EQ(rig.Controller.Shortcuts().Count(), 2);
}

TEST_F(DialogCommandRules, RequestFillsTheFolderAndFocusesTheKeyField)
{
    bool done = false;
    rig.Dialog.Steps = {[&](FakeDialog& d) {
        EXPECT_EQ(d.FolderText, "/m");
        EXPECT_EQ(d.InitialFocus, Focus::Key);
        EXPECT_FALSE(done);
        d.KeyCode = kCtrlAltF;
        return true;
    }};
    rig.Controller.NewShortcutRequest("/m", [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(rig.Controller.Shortcuts().Path(0), "/m");
}

TEST_F(DialogCommandRules, RequestWhileTheDialogIsOpenWaitsForIt)
{
    std::vector<std::string> order;
    rig.Dialog.Steps = {
        [&](FakeDialog& d) {
            // A request arrives while the user is in the dialog.
            rig.Controller.NewShortcutRequest("/z", [&] { order.push_back("reply /z"); });
            EXPECT_EQ(d.FolderText, "");  // the open dialog is not touched
            order.push_back("first closes");
            d.FolderText = "/a";
            return true;
        },
        [&](FakeDialog& d) {
            order.push_back("second shows " + d.FolderText);
            return false;
        },
    };
    rig.Controller.NewShortcut();
    EXPECT_EQ(order, (std::vector<std::string>{"first closes", "second shows /z", "reply /z"}));
    EXPECT_EQ(rig.Controller.Shortcuts().Count(), 1);
    EXPECT_FALSE(rig.Controller.DialogBusy());
}

TEST_F(DialogCommandRules, AQueuedRequestWhoseCallerHasGoneShowsNoDialog)
{
    std::vector<std::string> order;
    bool callerWaits = true;
    rig.Dialog.Steps = {
        [&](FakeDialog&) {
            rig.Controller.NewShortcutRequest("/gone", [&] { order.push_back("reply /gone"); },
                                              [&] { return callerWaits; });
            rig.Controller.NewShortcutRequest("/waits", [&] { order.push_back("reply /waits"); },
                                              [] { return true; });
            callerWaits = false;  // its caller gives up while the first dialog is open
            order.push_back("first closes");
            return false;
        },
        [&](FakeDialog& d) {
            order.push_back("shows " + d.FolderText);
            return false;
        },
    };
    rig.Controller.NewShortcut();
    EXPECT_EQ(order, (std::vector<std::string>{"first closes", "reply /gone", "shows /waits", "reply /waits"}));
    EXPECT_FALSE(rig.Controller.DialogBusy());
}

TEST_F(DialogCommandRules, EditWithRefusedKeyThenCancelKeepsOldKeyAndPath)
{
    Add("/a", kCtrlAltF);
    Refresh();
    rig.List.SetSelectedIndex(0);
    rig.Registrar.Refused.insert({kModControl | kModAlt, 0x47});
    rig.Dialog.Steps = {FakeDialog::Ok("/b", kCtrlAltG), FakeDialog::Cancel()};
    rig.Controller.EditSelected();
    EXPECT_EQ(rig.Dialog.Caption, "Edit Folder Shortcut - Vantroo");
    EXPECT_EQ(rig.Messages.Shown, std::vector<std::string>{kRefused});
    const auto& entry = rig.Controller.Shortcuts()[0];
    EXPECT_EQ(entry.Folder(), "/a");
    EXPECT_EQ(entry.Key(), kCtrlAltF);
    EXPECT_TRUE(rig.Registrar.Held(kModControl | kModAlt, 0x46));
    EXPECT_EQ(rig.Storage.Writes, 0);
}

TEST_F(DialogCommandRules, EditMovesTheRowToItsSortedPlaceAndClearsTheSelection)
{
    Add("/a", kCtrlAltF);
    Add("/m", 0);
    Add("/c", kShiftCtrlF);
    Refresh();
    rig.List.SetSelectedIndex(0);
    rig.Dialog.Steps = {[](FakeDialog& d) {
        EXPECT_EQ(d.FolderText, "/a");
        EXPECT_EQ(d.KeyCode, kCtrlAltF);
        EXPECT_EQ(d.InitialFocus, Focus::Folder);
        d.FolderText = "/z";
        d.KeyCode = kCtrlAltG;
        return true;
    }};
    rig.Controller.EditSelected();
    EXPECT_EQ(rig.List.Rows, (std::vector<std::string>{"Shift+Ctrl+F\t/c", "(No HotKey)\t/m", "Ctrl+Alt+G\t/z"}));
    EXPECT_EQ(rig.List.Selected, -1);
    EXPECT_FALSE(rig.List.EditDeleteEnabled);
    EXPECT_FALSE(rig.Registrar.Held(kModControl | kModAlt, 0x46));
    EXPECT_NE(rig.File().find("2Path=/z\n2ShortCut=49223"), std::string::npos);
}

TEST_F(DialogCommandRules, EditAsksAboutAWeakKeyEvenUnchangedAndCanClearTheKey)
{
    Add("/a", kAltF);
    Refresh();
    rig.List.SetSelectedIndex(0);
    rig.Dialog.Steps = {FakeDialog::OkAsIs(), FakeDialog::Ok("/a", 0)};
    rig.Messages.Answers = {false};
    rig.Controller.EditSelected();
    EXPECT_EQ(rig.Messages.Shown, std::vector<std::string>{kWeak});
    EXPECT_EQ(rig.List.Rows, std::vector<std::string>{"(No HotKey)\t/a"});
    EXPECT_EQ(rig.Controller.Shortcuts()[0].Status(), KeyStatus::NoKey);
    EXPECT_TRUE(rig.Registrar.Grabs.empty());
}

TEST_F(DialogCommandRules, EditOfOneOfTwoEqualPathsPlacesItFirst)
{
    Add("/a", kCtrlAltF);
    Add("/a", kCtrlAltG);  // goes first
    Refresh();
    rig.List.SetSelectedIndex(1);
    rig.Dialog.Steps = {FakeDialog::OkAsIs()};
    rig.Controller.EditSelected();
    EXPECT_EQ(rig.List.Rows, (std::vector<std::string>{"Ctrl+Alt+F\t/a", "Ctrl+Alt+G\t/a"}));
}

TEST_F(DialogCommandRules, DeleteSelectsTheRowNowAtThatPlaceOrTheNewLast)
{
    Add("/a", kCtrlAltF);
    Add("/b", kCtrlAltG);
    Add("/c", 0);
    Refresh();
    rig.List.SetSelectedIndex(2);
    rig.Controller.DeleteSelected();
    EXPECT_EQ(rig.List.Rows.size(), 2u);
    EXPECT_EQ(rig.List.Selected, 1);
    EXPECT_TRUE(rig.List.EditDeleteEnabled);
    rig.List.SetSelectedIndex(0);
    rig.Controller.DeleteSelected();
    EXPECT_EQ(rig.List.Rows, std::vector<std::string>{"Ctrl+Alt+G\t/b"});
    EXPECT_EQ(rig.List.Selected, 0);
    EXPECT_FALSE(rig.Registrar.Held(kModControl | kModAlt, 0x46));

    rig.Controller.DeleteSelected();
    EXPECT_TRUE(rig.List.Rows.empty());
    EXPECT_EQ(rig.List.Status, kNoShortcutsStatus);
    EXPECT_FALSE(rig.List.EditDeleteEnabled);
    EXPECT_EQ(rig.File().find("Shortcuts"), std::string::npos);
}

TEST_F(DialogCommandRules, FailedSaveAfterDeleteStillRebuildsTheList)
{
    Add("/a", kCtrlAltF);
    Refresh();
    rig.List.SetSelectedIndex(0);
    rig.Storage.FailWrites = true;
    rig.Controller.DeleteSelected();
    EXPECT_TRUE(rig.List.Rows.empty());
    EXPECT_EQ(rig.Messages.Shown, std::vector<std::string>{"error: Unable to write to /cfg/vantroo.ini."});
}

TEST_F(DialogCommandRules, DoubleClickOpensWithoutTestOrEditsByTheOption)
{
    Add("/gone", 0);
    Refresh();
    rig.Controller.ActivateSelected();  // no selection: nothing
    EXPECT_TRUE(rig.Shell.Explored.empty());

    rig.List.SetSelectedIndex(0);
    rig.Controller.ActivateSelected();
    EXPECT_EQ(rig.Shell.Explored, std::vector<std::string>{"/gone"});
    EXPECT_TRUE(rig.Messages.Shown.empty());

    SetOption(rig.Controller, &Options::DoubleClickEdits, true);
    rig.Dialog.Steps = {FakeDialog::Cancel()};
    rig.Controller.ActivateSelected();
    EXPECT_EQ(rig.Dialog.Caption, "Edit Folder Shortcut - Vantroo");
    EXPECT_EQ(rig.Shell.Explored.size(), 1u);
}

TEST_F(DialogCommandRules, HotKeyOpensItsFolderOrReportsItMissing)
{
    Add("/a", kCtrlAltF);
    Add("/a", kCtrlAltG);
    Add("/gone", kShiftCtrlF);
    rig.Registrar.Press(kModControl | kModAlt, 0x46, "token-1");
    rig.Registrar.Press(kModControl | kModAlt, 0x47);
    EXPECT_EQ(rig.Shell.Explored, (std::vector<std::string>{"/a", "/a"}));
    // The desktop's token for the window in front goes with its own press only.
    EXPECT_EQ(rig.Shell.ActivationTokens, (std::vector<std::string>{"token-1", ""}));
    rig.Registrar.Press(kModShift | kModControl, 0x46);
    EXPECT_EQ(rig.Messages.Shown,
              std::vector<std::string>{"message: The folder \"/gone\" does not exist or is inaccessible. "
                                       "Please open the Vantroo configuration tab to delete or edit this "
                                       "folder shortcut."});
    EXPECT_EQ(rig.Controller.Shortcuts().Count(), 3);
}

TEST_F(DialogCommandRules, RefreshKeepsTheSelectionByPosition)
{
    Add("/b", 0);
    Add("/c", 0);
    Add("/m", 0);
    Refresh();
    rig.List.SetSelectedIndex(2);
    Add("/a", 0);  // sorts into row 0
    Refresh();
    EXPECT_EQ(rig.List.Selected, 2);
    EXPECT_EQ(rig.List.Rows[2], "(No HotKey)\t/c");
    rig.List.SetSelectedIndex(-1);
    Refresh();
    EXPECT_EQ(rig.List.Selected, -1);
    EXPECT_FALSE(rig.List.EditDeleteEnabled);
}

TEST_F(DialogCommandRules, EndingWhileTheDialogIsOpenDropsWaitingRequests)
{
    bool replied = false;
    rig.Dialog.Steps = {[&](FakeDialog&) {
        rig.Controller.NewShortcutRequest("/z", [&] { replied = true; });
        EXPECT_TRUE(rig.Controller.SaveAndRelease());  // "Exit Vantroo" from the tray meanwhile
        return false;                            // the dialog closes as Cancel
    }};
    rig.Controller.NewShortcut();
    EXPECT_EQ(rig.Dialog.Showings, 1);
    EXPECT_FALSE(replied);
    rig.Controller.NewShortcut();  // nothing starts any more
    EXPECT_EQ(rig.Dialog.Showings, 1);
}

// Vantroo may begin to end inside any nested loop of a command: the session
// ends (the settings are saved quietly) or "Exit Vantroo" is chosen in the
// tray (the close path saves and frees every binding). The command must
// then stop, touch nothing freed and leave the working key in the file.
struct EndingInside : DialogCommandRules {
    enum class End { Session, Exit };
    // One shortcut "/a" on Ctrl+Alt+F, selected; "/b" exists too.
    static void OneShortcutSelected(ControllerRig& r)
    {
        r.Shell.Folders = {"/a", "/b"};
        r.Controller.Start();
        ASSERT_TRUE(r.Controller.AddShortcut("/a", kCtrlAltF));
        r.Controller.RefreshShortcutList();
        r.List.SetSelectedIndex(0);
    }
    static std::function<void()> Ending(ControllerRig& r, End end)
    {
        return [&r, end] {
            if (end == End::Session)
                EXPECT_EQ(r.Controller.EndSession(), "");
            else
                EXPECT_TRUE(r.Controller.SaveAndRelease());
        };
    }
};

TEST_F(EndingInside, TheRefusalOfAnEditedKeyLeavesTheWorkingKeySaved)
{
    for (End end : {End::Session, End::Exit}) {
        ControllerRig r;
        OneShortcutSelected(r);
        r.Registrar.Refused.insert({kModControl | kModAlt, 0x47});
        r.Dialog.Steps = {FakeDialog::Ok("/b", kCtrlAltG), FakeDialog::Cancel()};
        r.Messages.DuringBox = Ending(r, end);
        r.Controller.EditSelected();
        EXPECT_EQ(r.Messages.Shown, std::vector<std::string>{kRefused});
        EXPECT_EQ(r.Dialog.Showings, 1) << "the dialog came back after the end";
        EXPECT_NE(r.File().find("0Path=/a\n0ShortCut=" + std::to_string(kCtrlAltF) + "\n"), std::string::npos)
            << r.File();
        EXPECT_EQ(r.Storage.Writes, 1) << "saved once, by the end only";
        EXPECT_EQ(r.Registrar.Grabs.empty(), end == End::Exit);
    }
}

// A desktop that answers later: Vantroo ends while the edited key is still
// being asked for. The key in force is what the file keeps, with or without
// one before.
TEST_F(EndingInside, AKeyNotYetAcceptedIsNotSaved)
{
    for (ShortcutCode oldKey : {kCtrlAltF, ShortcutCode(0)})
        for (End end : {End::Session, End::Exit}) {
            SCOPED_TRACE(::testing::Message() << "old key " << oldKey << " exit " << (end == End::Exit));
            ControllerRig r;
            r.Shell.Folders = {"/a", "/b"};
            r.Controller.Start();
            ASSERT_TRUE(r.Controller.AddShortcut("/a", oldKey));
            r.Controller.RefreshShortcutList();
            r.List.SetSelectedIndex(0);
            r.Dialog.Steps = {FakeDialog::Ok("/b", kCtrlAltG)};
            r.Registrar.DeferAnswers = true;
            r.Controller.EditSelected();
            Ending(r, end)();
            r.Registrar.DeliverAnswers();
            r.Clock.Advance(ControllerRig::kAnswerWaitMs);
            EXPECT_EQ(r.Storage.Writes, 1) << "saved once, by the end";
            EXPECT_NE(r.File().find("0Path=/a\n0ShortCut=" + std::to_string(oldKey) + "\n"), std::string::npos)
                << r.File();
        }
}

TEST_F(EndingInside, AnyBoxOrTheDialogStopsNewAndEdit)
{
    // Where the end comes, for New and for Edit of the one shortcut "/a".
    enum class Where { Dialog, NoFolderMessage, WeakQuestion, FolderQuestion, RefusalMessage };
    const struct {
        Where where;
        ShortcutCode key;
        const char* folder;
    } cases[] = {
        {Where::Dialog, kCtrlAltG, "/b"},
        {Where::NoFolderMessage, kCtrlAltG, ""},
        {Where::WeakQuestion, kAltF, "/b"},
        {Where::FolderQuestion, kCtrlAltG, "/missing"},
        {Where::RefusalMessage, ShortcutCode(0x4000 | 0x8000 | 0x48), "/b"},
    };
    for (bool edit : {false, true})
        for (End end : {End::Session, End::Exit})
            for (const auto& c : cases) {
                SCOPED_TRACE(::testing::Message() << "edit " << edit << " exit " << (end == End::Exit)
                                                  << " where " << int(c.where));
                ControllerRig r;
                OneShortcutSelected(r);
                r.Registrar.Refused.insert({kModControl | kModAlt, 0x48});
                const auto endNow = Ending(r, end);
                r.Dialog.Steps = {[&, c](FakeDialog& d) {
                                      d.FolderText = c.folder;
                                      d.KeyCode = c.key;
                                      if (c.where == Where::Dialog)
                                          endNow();
                                      return true;
                                  },
                                  FakeDialog::Ok("/b", kCtrlAltG)};
                if (c.where != Where::Dialog)
                    r.Messages.DuringBox = endNow;
                if (edit)
                    r.Controller.EditSelected();
                else
                    r.Controller.NewShortcut();
                EXPECT_EQ(r.Dialog.Showings, 1);
                EXPECT_LE(r.Messages.Shown.size(), 1u) << "no box after the end";
                EXPECT_EQ(r.Storage.Writes, 1) << "only the end saved";
                EXPECT_NE(r.File().find("0Path=/a\n0ShortCut=" + std::to_string(kCtrlAltF)), std::string::npos);
                EXPECT_EQ(r.File().find("Count=2"), std::string::npos) << "nothing added after the end";
                EXPECT_EQ(r.Registrar.Grabs.empty(), end == End::Exit) << "no key bound after the close";
            }
}

TEST_F(EndingInside, NothingSavesAgainOnceTheCloseOrTheSessionEndHasSaved)
{
    for (End first : {End::Session, End::Exit}) {
        ControllerRig r;
        OneShortcutSelected(r);
        Ending(r, first)();
        const int writes = r.Storage.Writes;
        EXPECT_EQ(r.Controller.EndSession(), "");  // e.g. the exit-time hook, after the close
        EXPECT_TRUE(r.Controller.SaveAndRelease());
        EXPECT_EQ(r.Storage.Writes, writes);
        EXPECT_TRUE(r.Controller.Finished());
    }
}

// A desktop that answers a registration later: "Exit Vantroo" may be
// chosen from the tray while New or Edit waits for the answer.
TEST_F(DialogCommandRules, EndingWhileAKeyIsAskedForStopsNewAndEdit)
{
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "Edit" : "New");
        ControllerRig fresh;
        fresh.Shell.Folders = {"/a", "/b"};
        fresh.Controller.Start();
        if (edit) {
            ASSERT_TRUE(fresh.Controller.AddShortcut("/a", kCtrlAltF));
            fresh.Controller.RefreshShortcutList();
            fresh.List.SetSelectedIndex(0);
        }
        fresh.Dialog.Steps = {FakeDialog::Ok("/b", kCtrlAltG)};
        fresh.Registrar.DeferAnswers = true;
        if (edit)
            fresh.Controller.EditSelected();
        else
            fresh.Controller.NewShortcut();
        EXPECT_TRUE(fresh.Controller.SaveAndRelease());
        const std::string fileAtClose = fresh.File();
        fresh.Registrar.Refused.insert({kModControl | kModAlt, 0x47});
        fresh.Registrar.DeliverAnswers();
        fresh.Clock.Advance(ControllerRig::kAnswerWaitMs);
        EXPECT_EQ(fresh.Dialog.Showings, 1);
        EXPECT_TRUE(fresh.Messages.Shown.empty());         // no "Unable to register"
        EXPECT_EQ(fresh.Controller.Shortcuts().Count(), 0);  // given up by the close
        EXPECT_TRUE(fresh.Registrar.Holders.empty());         // nothing left bound
        // Saved once, by the close; an Edit's old key is the one in force.
        EXPECT_EQ(fresh.File(), fileAtClose);
        EXPECT_EQ(fresh.File().find("/a") != std::string::npos, edit);
        if (edit) {
            EXPECT_NE(fresh.File().find("0ShortCut=" + std::to_string(kCtrlAltF)), std::string::npos) << fresh.File();
        }
    }
}

TEST(DialogCommandsStart, AsksForEveryStoredKeyInOneSet)
{
    ControllerRig rig;
    rig.Storage.Files[ControllerRig::kPath] =
        "[Shortcuts]\nCount=3\n0Path=/z\n0ShortCut=49222\n1Path=/a\n1ShortCut=0\n2Path=/b\n2ShortCut=49223\n";
    rig.Controller.Start();
    EXPECT_EQ(rig.Registrar.Requests, 1);
    EXPECT_EQ(rig.Registrar.Attempts, 2) << "a keyless shortcut is not asked for";
    EXPECT_TRUE(rig.Registrar.Held(kModControl | kModAlt, 0x46));
    EXPECT_TRUE(rig.Registrar.Held(kModControl | kModAlt, 0x47));
}

// The desktop bound another trigger than asked for (the user's choice in its
// settings): the list and the tray menu say what to press.
TEST_F(DialogCommandRules, TheDesktopsOwnTriggerIsShownWhereItDiffers)
{
    rig.Registrar.DesktopTriggers[{kModControl | kModAlt, 0x47}] = "Meta+G";
    Add("/a", kCtrlAltF);
    Add("/b", kCtrlAltG);
    Refresh();
    EXPECT_EQ(rig.List.Rows, (std::vector<std::string>{"Ctrl+Alt+F\t/a", "Meta+G\t/b"}));
    const auto items = TrayFolderItems(rig.Controller.Shortcuts(), nullptr);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].KeyText, "Meta+G");
    EXPECT_EQ(items[1].ShortCut, kCtrlAltG);  // the stored code stays Vantroo's
    EXPECT_EQ(rig.Controller.TrayMenuAboutToShow()[1].KeyText, "Meta+G");
}

// The shortcut dialog is made when a command first needs it, once.
TEST(LazyShortcutDialog, MadeOnFirstUseThenKept)
{
    int made = 0;
    vantroo::testing::FakeDialog* real = nullptr;
    LazyShortcutDialog dialog([&] {
        ++made;
        auto fake = std::make_unique<vantroo::testing::FakeDialog>();
        real = fake.get();
        fake->Steps.push_back(vantroo::testing::FakeDialog::Ok("/picked", 0xC044));
        return fake;
    });
    EXPECT_FALSE(dialog.Created());
    EXPECT_EQ(made, 0);
    dialog.SetCaption("New Folder Shortcut - Vantroo");
    ASSERT_EQ(made, 1);
    dialog.SetFolder("/start");
    dialog.SetKey(0);
    dialog.SetInitialFocus(IShortcutDialog::Focus::Key);
    EXPECT_EQ(real->Caption, "New Folder Shortcut - Vantroo");
    EXPECT_EQ(real->InitialFocus, IShortcutDialog::Focus::Key);
    EXPECT_EQ(dialog.Folder(), "/start");
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Folder(), "/picked");
    EXPECT_EQ(dialog.Key(), 0xC044);
    EXPECT_EQ(made, 1);
}

// The dialog's toolkit may not hold every byte of a path (one that is no
// valid UTF-8): what the command set comes back as it was while the user
// leaves the text alone, and what the user typed is taken as typed.
TEST_F(DialogCommandRules, AFolderTheDialogCannotShowIsKeptAsSetUntilTheUserChangesIt)
{
    const std::string raw = "/mnt/old\xE9t\xE9";
    rig.Shell.EveryPathIsAFolder = true;
    rig.Dialog.Lossy = true;
    rig.Dialog.Steps = {FakeDialog::Ok("/b", 0)};
    rig.Controller.NewShortcutRequest(raw, nullptr);
    rig.Dialog.Steps = {FakeDialog::OkAsIs()};
    rig.Controller.NewShortcutRequest(raw, nullptr);
    ASSERT_EQ(rig.Controller.Shortcuts().Count(), 2);
    EXPECT_EQ(rig.Controller.Shortcuts().Path(0), "/b");
    EXPECT_EQ(rig.Controller.Shortcuts().Path(1), raw);

    // Edit: the stored bytes again, then the text the user typed over them.
    Refresh();
    rig.List.SetSelectedIndex(1);
    rig.Dialog.Steps = {FakeDialog::OkAsIs()};
    rig.Controller.EditSelected();
    EXPECT_EQ(rig.Controller.Shortcuts().Path(1), raw);
    rig.List.SetSelectedIndex(1);
    rig.Dialog.Steps = {[](FakeDialog& d) {
        d.FolderText += "/x";
        return true;
    }};
    rig.Controller.EditSelected();
    EXPECT_EQ(rig.Controller.Shortcuts().Path(1), "/mnt/old?t?/x");
}

TEST(SpokenRowText, PiecesOfARowAreReadAsAListWithoutEmptyOnes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Ctrl+Alt+D\t/home/ada/Documents", "Ctrl+Alt+D, /home/ada/Documents"},
        {"(No HotKey)\t/mnt/backup", "(No HotKey), /mnt/backup"},
        // A key without a name leaves the row beginning with its tab.
        {"\t/srv/x", "/srv/x"},
        // A folder name's own tab parts it like the columns.
        {"Alt+F\t/a\tb", "Alt+F, /a, b"},
        {"", ""},
    };
    for (const auto& [row, spoken] : cases)
        EXPECT_EQ(SpokenRowText(row), spoken) << row;
}

TEST_F(DialogCommandRules, AFocusedFileDialogTakesTheFolderInsteadOfTheFileManager)
{
    Add("/a", kCtrlAltF);
    Add("/gone", kCtrlAltG);
    struct Case {
        const char* Name;
        bool Option;
        bool DialogFocused;
        ShortcutCode Key;
        std::vector<std::string> Calls;
        std::vector<std::string> Explored;
        std::size_t Messages;
    };
    const Case cases[] = {
        {"dialog focused", true, true, kCtrlAltF, {"focused /a"}, {}, 0},
        {"ordinary window", true, false, kCtrlAltF, {"focused /a"}, {"/a"}, 0},
        {"option off", false, true, kCtrlAltF, {}, {"/a"}, 0},
        {"missing folder", true, true, kCtrlAltG, {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetOption(rig.Controller, &Options::SwitchFileDialogs, c.Option);
        rig.FileDialogs = {};
        rig.FileDialogs.Focused = c.DialogFocused;
        rig.Shell.Explored.clear();
        rig.Messages.Shown.clear();
        rig.Registrar.Press(kModControl | kModAlt, c.Key & 0xFF);
        EXPECT_EQ(rig.FileDialogs.Calls, c.Calls);
        EXPECT_EQ(rig.Shell.Explored, c.Explored);
        EXPECT_EQ(rig.Messages.Shown.size(), c.Messages);
    }
}

TEST_F(DialogCommandRules, TheTrayMenusFoldersGoToTheDialogFocusedWhenItOpened)
{
    Add("/a", kCtrlAltF);
    for (bool focused : {true, false}) {
        SCOPED_TRACE(focused);
        rig.FileDialogs = {};
        rig.FileDialogs.Focused = focused;
        rig.Shell.Explored.clear();
        rig.Controller.TrayMenuAboutToShow();
        // The menu has the focus now.
        rig.FileDialogs.Focused = false;
        rig.Controller.TrayItemChosen(kTrayFirstFolder);
        EXPECT_EQ(rig.FileDialogs.Calls, (std::vector<std::string>{"remember", "remembered /a"}));
        EXPECT_EQ(rig.Shell.Explored, focused ? std::vector<std::string>{} : std::vector<std::string>{"/a"});
    }
    SetOption(rig.Controller, &Options::SwitchFileDialogs, false);
    rig.FileDialogs = {};
    rig.Controller.TrayMenuAboutToShow();
    rig.Controller.TrayItemChosen(kTrayFirstFolder);
    EXPECT_TRUE(rig.FileDialogs.Calls.empty());
}
