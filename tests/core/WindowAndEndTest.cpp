#include <gtest/gtest.h>

#include "Fakes.h"

using namespace vantroo;
using namespace vantroo::testing;

namespace {

constexpr ShortcutCode kCtrlAltD = kCodeCtrl | kCodeAlt | 'D';
const std::vector<std::string> kAskedToExit{"question: Confirmation"};

// A controller created from a settings file with one shortcut, Ctrl+Alt+D.
struct WindowAndEnd : ::testing::Test {
    ControllerRig rig;
    void Create(const std::string& options = "")
    {
        rig.Storage.Files[ControllerRig::kPath] =
            "[Options]\n" + options + "[Shortcuts]\nCount=1\n0Path=/a\n0ShortCut=" + std::to_string(kCtrlAltD) + "\n";
        rig.Controller.Start();
    }
    bool KeyHeld() const { return rig.Registrar.Held(kModControl | kModAlt, 'D'); }
};

}  // namespace

TEST_F(WindowAndEnd, ExitAsksOnlyWhenConfirmingAndTheTrayMenusExitNever)
{
    const struct {
        const char* Options;
        void (MainController::*Command)();
        std::deque<bool> Answers;
        bool Asked;
        bool Ends;
    } cases[] = {
        {"ConfirmExit=1\n", &MainController::Exit, {false}, true, false},
        {"ConfirmExit=1\n", &MainController::Exit, {true}, true, true},
        {"ConfirmExit=0\n", &MainController::Exit, {}, false, true},
        {"ConfirmExit=1\n", &MainController::ExitFromTrayMenu, {false}, false, true},
    };
    for (const auto& c : cases) {
        ControllerRig r;
        r.Storage.Files[ControllerRig::kPath] = std::string("[Options]\n") + c.Options +
                                                "[Shortcuts]\nCount=1\n0Path=/a\n0ShortCut=49220\n";
        r.Controller.Start();
        r.Messages.Answers = c.Answers;
        (r.Controller.*c.Command)();
        SCOPED_TRACE(std::string(c.Options) + (c.Ends ? "ends" : "stays"));
        EXPECT_EQ(r.Messages.Shown, c.Asked ? kAskedToExit : std::vector<std::string>{});
        EXPECT_EQ(r.Form.Ends, c.Ends ? 1 : 0);
        EXPECT_EQ(r.Storage.Writes, c.Ends ? 1 : 0);
        // The key is given up only once everything is saved.
        EXPECT_EQ(r.Registrar.Held(kModControl | kModAlt, 'D'), !c.Ends);
    }
}

TEST_F(WindowAndEnd, AFailedSaveKeepsVantrooRunningUntilAnotherCloseSaves)
{
    Create("ConfirmExit=0\n");
    rig.Storage.FailWrites = true;
    rig.Controller.Exit();
    // A close request from the system takes the same path, without a question.
    EXPECT_FALSE(rig.Controller.CloseMainWindow());
    EXPECT_EQ(rig.Messages.Shown, std::vector<std::string>(2, "error: Unable to write to /cfg/vantroo.ini."));
    EXPECT_EQ(rig.Form.Ends, 0);
    EXPECT_TRUE(KeyHeld());

    rig.Storage.FailWrites = false;
    EXPECT_TRUE(rig.Controller.CloseMainWindow());
    EXPECT_EQ(rig.Form.Ends, 1);
    EXPECT_FALSE(KeyHeld());
    // Once ended, a close (as Qt sends on its way out) runs nothing again.
    const int writes = rig.Storage.Writes;
    EXPECT_TRUE(rig.Controller.CloseMainWindow());
    EXPECT_EQ(rig.Form.Ends, 1);
    EXPECT_EQ(rig.Storage.Writes, writes);
}

TEST_F(WindowAndEnd, AfterTheSessionEndACloseRunsNoClosePath)
{
    Create();
    EXPECT_EQ(rig.Controller.EndSession(), "");
    EXPECT_TRUE(rig.Controller.CloseMainWindow());
    EXPECT_EQ(rig.Form.Ends, 0);
    EXPECT_EQ(rig.Storage.Writes, 1);
}

TEST_F(WindowAndEnd, StartPutsTheIconInTheTrayThenTheWindowOrAGraceWithoutATray)
{
    constexpr int kGrace = 10000;
    const struct {
        bool Show;
        bool Tray;
        int PlatformGrace;
        std::vector<std::string> Calls;
        int Grace;
    } cases[] = {
        {true, true, kGrace, {"tray icon", "show"}, 0},
        {true, false, kGrace, {"tray icon", "show"}, 0},
        {false, true, kGrace, {"tray icon"}, 0},
        {false, false, kGrace, {"tray icon"}, kGrace},
        // A platform that brings the window up otherwise (a second start)
        // leaves a tray start silent.
        {false, false, 0, {"tray icon"}, 0},
    };
    for (const auto& c : cases) {
        ControllerRig r(c.PlatformGrace);
        r.Form.TrayPresent = c.Tray;
        r.Controller.Start();
        r.Controller.ShowAtStart(c.Show);
        SCOPED_TRACE(std::string(c.Show ? "shown" : "tray start") + (c.Tray ? ", tray" : ", no tray") +
                     (c.PlatformGrace ? ", grace" : ""));
        EXPECT_EQ(r.Form.Calls, c.Calls);
        EXPECT_EQ(r.Form.GraceMs, c.Grace);
    }
}

TEST(MainWindowGrace, AfterTheGraceTheWindowIsShownOnlyIfStillNoTrayHoldsTheIcon)
{
    ControllerRig rig(10000);
    rig.Form.TrayPresent = false;
    rig.Controller.Start();
    rig.Controller.ShowAtStart(false);
    ASSERT_EQ(rig.Form.GraceMs, 10000);
    rig.Form.TrayPresent = true;  // the panel came in time
    rig.Controller.TrayGraceEnded();
    EXPECT_FALSE(rig.Form.Visible);

    rig.Form.TrayPresent = false;
    rig.Controller.TrayGraceEnded();
    EXPECT_TRUE(rig.Form.Visible);
    rig.Form.Calls.clear();
    rig.Controller.TrayGraceEnded();  // already shown: left alone
    EXPECT_TRUE(rig.Form.Calls.empty());
}

TEST_F(WindowAndEnd, TrayButtonHidesOrMinimizesWhenNoTrayCouldBringTheWindowBack)
{
    for (const bool tray : {true, false}) {
        ControllerRig r;
        r.Form.TrayPresent = tray;
        r.Controller.Start();
        r.Controller.ShowAtStart(true);
        r.Controller.HideToTray();
        EXPECT_EQ(r.Form.Calls.back(), tray ? "hide" : "minimize");
        EXPECT_EQ(r.Storage.Writes, 0);
    }
}

TEST_F(WindowAndEnd, TrayItemsShowTheirPageAndTheIconKeepsThePageAndBringsTheDialogForward)
{
    Create();
    const struct {
        void (MainController::*Command)();
        MainPage Page;
    } items[] = {
        {&MainController::ShowOptionsPage, MainPage::Options},
        {&MainController::ShowAboutPage, MainPage::About},
        {&MainController::ShowShortcutsPage, MainPage::Shortcuts},
    };
    for (const auto& item : items) {
        rig.Form.Visible = false;
        (rig.Controller.*item.Command)();
        EXPECT_EQ(rig.Form.Page, item.Page);
        EXPECT_TRUE(rig.Form.Visible);
    }
    rig.Form.Calls.clear();
    rig.Controller.ShowFromTray();
    EXPECT_EQ(rig.Form.Calls, (std::vector<std::string>{"show", "bring forward"}));
    EXPECT_EQ(rig.Form.Page, MainPage::Shortcuts);
    EXPECT_EQ(rig.Storage.Writes, 0);
}

TEST_F(WindowAndEnd, HelpOpensTheDocumentWhereThereIsOne)
{
    Create();
    rig.Controller.OpenHelp();
    rig.Controller.OpenHelp();
    EXPECT_EQ(rig.Shell.Documents, (std::vector<std::string>{"/app/help.html", "/app/help.html"}));

    FakeRegistrar registrar;
    FakeStorage storage;
    FakeShell shell;
    FakeStartupEntry startup;
    FakeMessages messages;
    for (std::function<std::string()> none : {std::function<std::string()>(), std::function<std::string()>([] {
                                                  return std::string();
                                              })}) {
        MainController controller{MainControllerServices{registrar, storage, shell, startup, messages, nullptr,
                                                         CompareIgnoringCase, "/cfg/vantroo.ini", none, 0, {}, 5000,
                                                         {}, nullptr}};
        controller.OpenHelp();
    }
    EXPECT_TRUE(shell.Documents.empty());
    EXPECT_TRUE(messages.Shown.empty());  // a missing help document is not reported
}

TEST_F(WindowAndEnd, CheckBoxesShowTheLoadedFlagsAndStoreClicksInMemoryOnly)
{
    Create("WarnWeakKey=0\nConfirmExit=1\nDClickEdits=1\nRunOnStarup=0\nSwitchFileDialogs=0\n");
    ASSERT_TRUE(rig.Form.Checks.has_value());
    EXPECT_EQ(*rig.Form.Checks, rig.Controller.CurrentOptions());
    EXPECT_EQ(*rig.Form.Checks, (Options{false, true, true, false, false}));

    const struct {
        void (MainController::*Click)(bool);
        bool Options::*Flag;
    } boxes[] = {
        {&MainController::SetWarnWeakKey, &Options::WarnWeakKey},
        {&MainController::SetConfirmExit, &Options::ConfirmExit},
        {&MainController::SetDoubleClickEdits, &Options::DoubleClickEdits},
        {&MainController::SetRunAtStartup, &Options::RunAtStartup},
        {&MainController::SetSwitchFileDialogs, &Options::SwitchFileDialogs},
    };
    for (const auto& box : boxes) {
        const Options before = rig.Controller.CurrentOptions();
        const bool flipped = !(before.*box.Flag);
        (rig.Controller.*box.Click)(flipped);
        Options expected = before;
        expected.*box.Flag = flipped;
        EXPECT_EQ(rig.Controller.CurrentOptions(), expected);
    }
    EXPECT_EQ(rig.Storage.Writes, 0);
    // The next save writes them, and the start-up entry follows its flag.
    rig.Controller.ExitFromTrayMenu();
    EXPECT_NE(rig.File().find("WarnWeakKey=1"), std::string::npos);
    EXPECT_NE(rig.File().find("RunOnStarup=1"), std::string::npos);
    EXPECT_NE(rig.File().find("SwitchFileDialogs=1"), std::string::npos);
    EXPECT_TRUE(rig.Startup.Present);
}

TEST_F(WindowAndEnd, PageSwitchGoesRoundTheTabsBothWays)
{
    rig.Form.Page = MainPage::About;
    rig.Controller.CyclePage(false);
    EXPECT_EQ(rig.Form.Page, MainPage::Shortcuts);
    rig.Controller.CyclePage(false);
    EXPECT_EQ(rig.Form.Page, MainPage::Options);
    rig.Controller.CyclePage(true);
    rig.Controller.CyclePage(true);
    EXPECT_EQ(rig.Form.Page, MainPage::About);
}

TEST_F(WindowAndEnd, TheWindowShowsTheAboutPageUntilAnotherIsChosen)
{
    rig.Form.Page = MainPage::Options;
    Create();
    EXPECT_EQ(rig.Form.Page, MainPage::About);
}

TEST(MainWindowTray, TheIconGoesBackIntoARestartedTrayOnlyWhileVantrooRuns)
{
    const struct {
        const char* When;
        std::function<void(MainController&)> Before;
        bool AddedAgain;
    } cases[] = {
        {"before the start", [](MainController&) {}, false},
        {"while running", [](MainController& c) { c.ShowAtStart(false); }, true},
        {"after the close path",
         [](MainController& c) {
             c.ShowAtStart(false);
             c.CloseMainWindow();
         },
         false},
        {"after the session's end",
         [](MainController& c) {
             c.ShowAtStart(true);
             c.EndSession();
         },
         false},
    };
    for (const auto& c : cases) {
        ControllerRig r;
        r.Controller.Start();
        c.Before(r.Controller);
        r.Form.Calls.clear();
        r.Form.IconAdded = false;  // the tray came back without it
        r.Controller.TrayRestarted();
        SCOPED_TRACE(c.When);
        EXPECT_EQ(r.Form.Calls, c.AddedAgain ? std::vector<std::string>{"tray icon"} : std::vector<std::string>{});
    }
}

TEST(MainWindowTray, AnotherStartShowsTheWindowOnlyWithoutATrayIconToPointAt)
{
    for (const bool tray : {true, false}) {
        ControllerRig r;
        r.Form.TrayPresent = tray;
        r.Controller.Start();
        r.Controller.ShowAtStart(false);
        r.Form.Calls.clear();
        EXPECT_EQ(r.Controller.ShowForAnotherStart(), !tray);
        EXPECT_EQ(r.Form.Calls, tray ? std::vector<std::string>{} : std::vector<std::string>{"show"});
    }
}

TEST(MainWindowSession, TheSessionEndsWithoutAskingTheIconGoesFirstAndTheSettingsAreSaved)
{
    ControllerRig rig;
    rig.Storage.Files[ControllerRig::kPath] = "[Options]\nConfirmExit=1\n";
    rig.Controller.Start();
    rig.Controller.ShowAtStart(false);
    // Also while the dialog is open.
    bool mayEnd = false;
    std::string error = "not run";
    rig.Dialog.Steps = {[&](FakeDialog&) {
        mayEnd = rig.Controller.SessionMayEnd();
        rig.Form.Calls.clear();
        error = rig.Controller.EndSession();
        EXPECT_EQ(rig.Form.Calls, std::vector<std::string>{"tray icon removed"});
        return true;
    }};
    rig.Controller.NewShortcut();
    EXPECT_TRUE(mayEnd);
    EXPECT_EQ(error, "");
    EXPECT_EQ(rig.Storage.Writes, 1);
    EXPECT_TRUE(rig.Messages.Shown.empty());
    EXPECT_EQ(rig.Form.Ends, 0);  // the platform ends the event loop
}

TEST(Requests, AnswerWhetherTheirCommandRanWaitsOrWasDropped)
{
    const struct {
        const char* When;
        std::function<void(ControllerRig&)> Before;
        bool DialogBusy;
        RequestAnswer Answer;
        int DoneAtAnswer;
        int DoneAtLast;
    } cases[] = {
        {"dialog free", [](ControllerRig&) {}, false, RequestAnswer::Done, 1, 1},
        {"dialog busy", [](ControllerRig&) {}, true, RequestAnswer::Queued, 0, 1},
        {"closed", [](ControllerRig& r) { r.Controller.CloseMainWindow(); }, false, RequestAnswer::NotTaken, 0, 0},
        {"session ended", [](ControllerRig& r) { r.Controller.EndSession(); }, false, RequestAnswer::NotTaken, 0, 0},
    };
    for (const auto& c : cases) {
        ControllerRig r;
        r.Controller.Start();
        c.Before(r);
        int done = 0;
        std::optional<RequestAnswer> answer;
        int doneAtAnswer = -1;
        const auto request = [&] {
            answer = r.Controller.NewShortcutRequest("/from/elsewhere", [&] { ++done; });
            doneAtAnswer = done;
        };
        if (c.DialogBusy) {
            // The request comes while New's dialog is open.
            r.Dialog.Steps = {[&](FakeDialog&) {
                                  request();
                                  return false;
                              },
                              FakeDialog::Cancel()};
            r.Controller.NewShortcut();
        } else {
            r.Dialog.Steps = {FakeDialog::Cancel()};
            request();
        }
        SCOPED_TRACE(c.When);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.Answer);
        EXPECT_EQ(doneAtAnswer, c.DoneAtAnswer);
        EXPECT_EQ(done, c.DoneAtLast);
        EXPECT_EQ(r.Dialog.Showings, (c.DialogBusy ? 1 : 0) + c.DoneAtLast);
    }
}
