// What the user sees of a key that does not work: marked in the list, the
// tray menu and --list, told once, and never a modal box; a key the desktop
// has not answered for yet; Vantroo's own key pressed in the key field.

#include <gtest/gtest.h>

#include "Fakes.h"

using namespace vantroo;
using namespace vantroo::testing;

namespace {

constexpr ShortcutCode kCtrlAltD = 0x4000 | 0x8000 | 0x44;
constexpr ShortcutCode kCtrlAltE = 0x4000 | 0x8000 | 0x45;
constexpr unsigned kCtrlAlt = kModControl | kModAlt;
const ShortcutCommand kList{ShortcutCommand::Verb::List, "", std::nullopt, false};

void StoreTwoKeys(ControllerRig& rig)
{
    rig.Storage.Files[ControllerRig::kPath] =
        "[Shortcuts]\nCount=2\n0Path=/d\n0ShortCut=49220\n1Path=/e\n1ShortCut=49221\n";
    rig.Shell.Folders = {"/d", "/e", "/f"};
}

}  // namespace

TEST(KeyStatus, AStoredKeyNotBoundIsMarkedEverywhereAndToldOnceWithoutABox)
{
    for (bool trayShowsNotices : {true, false}) {
        SCOPED_TRACE(trayShowsNotices ? "tray notification" : "status line");
        ControllerRig rig;
        StoreTwoKeys(rig);
        rig.Registrar.Refused.insert({kCtrlAlt, 0x45});
        rig.Registrar.DesktopHolders[{kCtrlAlt, 0x45}] = HotKeyHolder::ConfigurationLineOf("sway", "/c", 3);
        rig.Form.TrayShowsNotices = trayShowsNotices;
        rig.Registrar.DeferAnswers = true;  // as on the desktop: answers after the window is up
        rig.Controller.Start();
        rig.Controller.ShowAtStart(false);
        rig.Registrar.DeliverAnswers();

        EXPECT_EQ(rig.List.Rows, (std::vector<std::string>{"Ctrl+Alt+D\t/d", "Ctrl+Alt+E (not bound)\t/e"}));
        const std::vector<TrayMenuItem> menu = rig.Controller.TrayMenuAboutToShow();
        EXPECT_EQ(menu[0].KeyText, "Ctrl+Alt+D");
        EXPECT_EQ(menu[1].KeyText, "Ctrl+Alt+E (not bound)");
        EXPECT_EQ(RunCommand(rig.Controller, kList).Output,
                  "Ctrl+Alt+D\t/d\n"
                  "Ctrl+Alt+E\t/e\tnot bound: Ctrl+Alt+E is bound in sway's configuration at /c, line 3.\n");
        const std::string notice =
            "These hot keys are not bound, so pressing them opens nothing: Ctrl+Alt+E. "
            "Ctrl+Alt+E is bound in sway's configuration at /c, line 3.";
        EXPECT_TRUE(rig.Messages.Shown.empty()) << "never a box at an unattended start";
        if (trayShowsNotices) {
            EXPECT_EQ(rig.Form.TrayNotices, std::vector<std::string>{notice});
        } else {
            EXPECT_TRUE(rig.Form.TrayNotices.empty());
            EXPECT_EQ(rig.List.Status, notice);
        }
        // Told once: a later change binds again and tells nothing new.
        rig.Registrar.DeferAnswers = false;
        RunCommand(rig.Controller, {ShortcutCommand::Verb::Add, "/f", "Ctrl+Alt+F", false});
        rig.Registrar.DeliverAnswers();
        EXPECT_LE(rig.Form.TrayNotices.size(), 1u);
    }
}

TEST(KeyStatus, AKeyLostLaterIsMarkedAndToldAsLost)
{
    ControllerRig rig;
    StoreTwoKeys(rig);
    rig.Controller.Start();
    rig.Controller.ShowAtStart(false);
    rig.Clock.RunAtOnce = false;
    rig.Registrar.AnswerAgain(kCtrlAlt, 0x44, BindingAnswer::Refused());
    rig.Clock.Advance(0);
    EXPECT_EQ(rig.List.Rows, (std::vector<std::string>{"Ctrl+Alt+D (not bound)\t/d", "Ctrl+Alt+E\t/e"}));
    EXPECT_EQ(rig.Form.TrayNotices,
              std::vector<std::string>{
                  "The desktop did not let Vantroo bind these hot keys again, so they no longer work: Ctrl+Alt+D."});
}

// The desktop asks the user (an approval dialog) and takes its time: the
// change is saved once the wait is over, the key shows as awaited, and a late
// answer marks it.
TEST(KeyStatus, AChangeGoesOnWhileTheDesktopAsksAndALateAnswerMarksTheKey)
{
    for (bool approved : {true, false}) {
        for (bool byCommand : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "approved " << approved << " command " << byCommand);
            ControllerRig rig;
            rig.Shell.Folders = {"/d"};
            rig.Controller.Start();
            rig.Controller.ShowAtStart(false);
            rig.Registrar.DeferAnswers = true;
            if (!approved) {  // what the user will answer, later
                rig.Registrar.Refused.insert({kCtrlAlt, 0x44});
                rig.Registrar.NotApprovedKeys.insert({kCtrlAlt, 0x44});
            }
            std::optional<ShortcutCommandAnswer> answer;
            if (byCommand) {
                rig.Controller.RunShortcutCommand({ShortcutCommand::Verb::Add, "/d", "Ctrl+Alt+D", false},
                                                  [&answer](const ShortcutCommandAnswer& a) { answer = a; });
            } else {
                rig.Dialog.Steps = {FakeDialog::Ok("/d", kCtrlAltD)};
                rig.Controller.NewShortcut();
                EXPECT_TRUE(rig.Controller.DialogBusy()) << "New waits for the answer, without blocking";
            }
            EXPECT_FALSE(answer);
            EXPECT_EQ(rig.Storage.Writes, 0);
            rig.Clock.Advance(ControllerRig::kAnswerWaitMs);
            EXPECT_EQ(rig.Storage.Writes, 1) << "saved once the wait is over";
            EXPECT_FALSE(rig.Controller.DialogBusy());
            if (byCommand) {
                ASSERT_TRUE(answer);
                EXPECT_EQ(answer->Status, 0);
                EXPECT_NE(answer->Error.find("has not answered for Ctrl+Alt+D yet"), std::string::npos) << answer->Error;
            }
            EXPECT_EQ(RunCommand(rig.Controller, kList).Output, "Ctrl+Alt+D\t/d\tawaiting approval\n");
            rig.Registrar.DeliverAnswers();
            EXPECT_EQ(RunCommand(rig.Controller, kList).Output,
                      approved ? "Ctrl+Alt+D\t/d\n" : "Ctrl+Alt+D\t/d\tnot bound: not approved by the desktop\n");
            EXPECT_EQ(rig.Form.TrayNotices.size(), approved ? 0u : 1u);
            EXPECT_EQ(rig.Controller.Shortcuts().Count(), 1) << "kept: the user may ask again";
            EXPECT_TRUE(rig.Messages.Shown.empty());
        }
    }
}

TEST(KeyStatus, VantroosOwnKeyPressedInTheKeyFieldGoesIntoTheField)
{
    ControllerRig rig;
    StoreTwoKeys(rig);
    rig.Controller.Start();
    rig.Dialog.Steps = {[&rig](FakeDialog& d) {
                            d.Recording = true;
                            EXPECT_TRUE(rig.Registrar.Press(kCtrlAlt, 0x45));
                            d.Recording = false;
                            d.FolderText = "/f";
                            return true;
                        },
                        FakeDialog::Cancel()};
    rig.Controller.NewShortcut();
    EXPECT_TRUE(rig.Shell.Explored.empty()) << "the press opened nothing";
    EXPECT_EQ(rig.Messages.Shown,
              std::vector<std::string>{"message: Unable to register shortcut.  Ctrl+Alt+E is used by Vantroo for \u201C/e\u201D."});
    // Outside the key field the key opens its folder as ever.
    EXPECT_TRUE(rig.Registrar.Press(kCtrlAlt, 0x45));
    EXPECT_EQ(rig.Shell.Explored, std::vector<std::string>{"/e"});
}

TEST(KeyStatus, AnEditWhoseShortcutACommandRemovedSaysSo)
{
    ControllerRig rig;
    StoreTwoKeys(rig);
    rig.Controller.Start();
    rig.List.SetSelectedIndex(0);
    rig.Dialog.Steps = {[&rig](FakeDialog& d) {
        EXPECT_EQ(RunCommand(rig.Controller, {ShortcutCommand::Verb::Remove, "/d", std::nullopt, false}).Status, 0);
        d.KeyCode = 0x4000 | 0x8000 | 0x46;
        return true;
    }};
    rig.Controller.EditSelected();
    EXPECT_EQ(rig.Messages.Shown, std::vector<std::string>{std::string("message: ") + kEditedShortcutRemoved});
    EXPECT_EQ(rig.Controller.Shortcuts().Count(), 1);
    EXPECT_EQ(rig.Controller.Shortcuts()[0].Folder(), "/e");
}

TEST(KeyStatus, AnIdenticalShortcutIsRefusedByTheCommandLine)
{
    ControllerRig rig;
    rig.Shell.Folders = {"/d"};
    rig.Controller.Start();
    EXPECT_EQ(RunCommand(rig.Controller, {ShortcutCommand::Verb::Add, "/d", std::nullopt, false}).Status, 0);
    const ShortcutCommandAnswer again = RunCommand(rig.Controller, {ShortcutCommand::Verb::Add, "/d", std::nullopt, false});
    EXPECT_EQ(again, (ShortcutCommandAnswer{1, "", "The list already has this shortcut: /d without a hot key."}));
    EXPECT_EQ(rig.Controller.Shortcuts().Count(), 1);
}

TEST(KeyStatus, WhereTheDesktopAsksTheTrayMenuOffersToBindKeysAgain)
{
    for (bool asks : {false, true}) {
        ControllerRig rig;
        StoreTwoKeys(rig);
        rig.Registrar.AsksUser = asks;
        rig.Registrar.Refused.insert({kCtrlAlt, 0x45});
        rig.Registrar.NotApprovedKeys.insert({kCtrlAlt, 0x45});
        rig.Controller.Start();
        const std::vector<TrayMenuItem> menu = rig.Controller.TrayMenuAboutToShow();
        const bool offered = std::any_of(menu.begin(), menu.end(),
                                         [](const TrayMenuItem& item) { return item.Id == kTrayBindKeysAgain; });
        EXPECT_EQ(offered, asks);
        rig.Controller.TrayItemChosen(kTrayBindKeysAgain);
        EXPECT_EQ(rig.Registrar.AskedAgain, 1);
    }
}

TEST(KeyStatus, TheStatusLineSaysWhenTheDesktopTakesLongToApprove)
{
    ControllerRig rig;
    StoreTwoKeys(rig);
    rig.Registrar.AsksUser = true;
    rig.Registrar.DeferAnswers = true;
    rig.Controller.Start();
    EXPECT_EQ(rig.List.Status, "");
    rig.Clock.Advance(ControllerRig::kAnswerWaitMs);
    EXPECT_EQ(rig.List.Status, kAwaitingApprovalStatus);
    rig.Registrar.DeliverAnswers();
    EXPECT_EQ(rig.List.Status, "");
}

TEST(KeyStatus, AKeyTheDesktopCannotVouchForIsMarkedAsSuch)
{
    ControllerRig rig;
    StoreTwoKeys(rig);
    rig.Controller.Start();
    rig.Registrar.AnswerAgain(kCtrlAlt, 0x44, BindingAnswer::Unknown());
    EXPECT_EQ(rig.List.Rows, (std::vector<std::string>{"Ctrl+Alt+D (not known to work)\t/d", "Ctrl+Alt+E\t/e"}));
    EXPECT_EQ(RunCommand(rig.Controller, kList).Output, "Ctrl+Alt+D\t/d\tnot known to work\nCtrl+Alt+E\t/e\n");
    EXPECT_TRUE(rig.Form.TrayNotices.empty()) << "the way in use tells what to do, once";
}
