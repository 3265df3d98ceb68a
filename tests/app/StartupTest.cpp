#include <gtest/gtest.h>

#include "Fakes.h"
#include "app/Startup.h"

using namespace vantroo;
using namespace vantroo::testing;

namespace {

// A platform whose event loop runs a script: what the desktop does while
// Vantroo runs. Records every step of the start-up sequence.
class FakeDesktop : public IDesktop {
public:
    FakeClock Clock;
    // The window and its tray icon: what the start shows.
    class Window : public IMainWindow, public FakeMainWindow {
    public:
        Window(FakeDesktop& desktop, MainController& controller) : FDesktop(desktop), FController(controller)
        {
            controller.AttachViews(&desktop.List, &desktop.Dialog);
            controller.AttachMainWindow(this);
        }
        ~Window() override { FController.AttachMainWindow(nullptr); }
        void ShowTrayIcon() override
        {
            FDesktop.Steps.push_back("tray icon");
            FakeMainWindow::ShowTrayIcon();
        }
        void ShowMainWindow() override
        {
            FDesktop.Steps.push_back("window shown");
            FakeMainWindow::ShowMainWindow();
        }
        void OnClosed(std::function<void()> handler) override { FDesktop.Closed = std::move(handler); }

    private:
        FakeDesktop& FDesktop;
        MainController& FController;
    };

    class Listener : public IRequestListener {};

    void PrintOut(const std::string& text) override { Out += text; }
    void PrintError(const std::string& line) override { Errors.push_back(line); }
    // The client's side: each attempt to deliver a folder, the copies it
    // starts and their ends, as the script Deliveries and CopyEnds say
    // (answered at once when they run out).
    Delivery SendNewShortcutRequest(const std::string& folder, int* answer, std::string* error) override
    {
        Sent.push_back(folder);
        *answer = 0;
        if (Deliveries.empty())
            return Delivery::Answered;
        const Delivery next = Deliveries.front();
        Deliveries.erase(Deliveries.begin());
        *error = next == Delivery::Failed ? "socket refused" : "Vantroo is not running.";
        return next;
    }
    // The running copy's side of a shortcut command, when RunningCopy is set:
    // what its handler answers.
    Delivery SendShortcutCommand(const std::string& command, std::string* answer, std::string* error) override
    {
        SentCommands.push_back(command);
        if (CommandDeliveries.empty() && !Commands) {
            *error = "Vantroo is not running.";
            return Delivery::NotRunning;
        }
        if (!CommandDeliveries.empty()) {
            const Delivery next = CommandDeliveries.front();
            CommandDeliveries.erase(CommandDeliveries.begin());
            if (next != Delivery::Answered) {
                *error = next == Delivery::Failed ? "socket refused" : "Vantroo is not running.";
                return next;
            }
        }
        Commands(command, [answer](const std::string& given) { *answer = given; });
        return Delivery::Answered;
    }
    std::string AbsoluteFolder(const std::string& folder, std::string* error) override
    {
        *error = "no current folder";
        return folder.empty() || folder[0] == '/' ? folder : CurrentFolder.empty() ? "" : CurrentFolder + "/" + folder;
    }
    std::string PlatformUsage() const override { return "  --platform-switch     this platform's own\n"; }
    void SetShortcutCommandHandler(CommandHandler handler) override { Commands = std::move(handler); }
    bool StartCopy(const std::vector<std::string>& args, std::string* error) override
    {
        Started.push_back(args);
        *error = "cannot start";
        return CanStart;
    }
    std::optional<int> WaitForCopy(int) override
    {
        ++Waits;
        if (CopyEnds.empty())
            return std::nullopt;
        const std::optional<int> next = CopyEnds.front();
        CopyEnds.erase(CopyEnds.begin());
        return next;
    }
    bool Open(std::string* error) override
    {
        Steps.push_back("open");
        *error = OpenError;
        return OpenError.empty();
    }
    Instance AcquireSingleInstance(bool quietly, std::string* error) override
    {
        Steps.push_back(quietly ? "instance, quietly" : "instance");
        *error = "lock folder unusable";
        return InstanceAnswer;
    }
    void ShowStartError(const std::string& message) override { Steps.push_back("start error: " + message); }
    std::unique_ptr<IHotKeyRegistrar> CreateRegistrar(std::string*) override
    {
        Steps.push_back("registrar");
        auto registrar = std::make_unique<FakeRegistrar>();
        Registrar = registrar.get();
        return registrar;
    }
    MainControllerServices Services(IHotKeyRegistrar& registrar) override
    {
        return {registrar, Storage, Shell, Startup, Messages, nullptr, CompareIgnoringCase, kPath, {}, 0, Clock.Later(), 5000, {}, nullptr};
    }
    std::unique_ptr<IMainWindow> CreateMainWindow(MainController& controller) override
    {
        Controller = &controller;
        Steps.push_back("window created");
        return std::make_unique<Window>(*this, controller);
    }
    void OnSessionEnd(std::function<void()> handler) override { SessionEnd = std::move(handler); }
    std::unique_ptr<IRequestListener> ListenForRequests(RequestHandler handler, std::string*) override
    {
        Steps.push_back("listening, " + std::to_string(Controller->Shortcuts().Count()) + " loaded");
        Request = std::move(handler);
        return std::make_unique<Listener>();
    }
    int RunEventLoop() override
    {
        Steps.push_back("event loop");
        if (WhileRunning)
            WhileRunning(*this);
        return 0;
    }
    void Quit() override { Steps.push_back("quit"); }

    static constexpr const char* kPath = "/cfg/vantroo.ini";
    std::string OpenError;
    Instance InstanceAnswer = Instance::First;
    std::function<void(FakeDesktop&)> WhileRunning;

    std::vector<std::string> Steps;
    std::string Out;
    std::vector<std::string> Errors;
    std::vector<std::string> Sent;
    std::vector<Delivery> Deliveries;
    std::vector<std::optional<int>> CopyEnds;
    bool CanStart = true;
    std::vector<std::vector<std::string>> Started;
    int Waits = 0;
    FakeStorage Storage;
    FakeShell Shell;
    FakeStartupEntry Startup;
    FakeMessages Messages;
    FakeDialog Dialog;
    FakeList List;
    FakeRegistrar* Registrar = nullptr;
    MainController* Controller = nullptr;
    std::function<void()> Closed;
    std::function<void()> SessionEnd;
    RequestHandler Request;
    CommandHandler Commands;  // the running copy's, while it takes commands
    std::vector<std::string> SentCommands;
    std::vector<Delivery> CommandDeliveries;
    std::string CurrentFolder = "/home/u";
};

int StartWith(FakeDesktop& desktop, std::vector<std::string> args)
{
    args.insert(args.begin(), "vantroo");
    return RunVantroo(desktop, args);
}

}  // namespace

TEST(Startup, CommandLineModesNeedNoWindowAndOnlyTheFirstArgumentCounts)
{
    FakeDesktop version;
    EXPECT_EQ(StartWith(version, {"--version", "tray"}), 0);
    EXPECT_NE(version.Out.find("Product version 1.3"), std::string::npos);
    EXPECT_TRUE(version.Steps.empty());

    FakeDesktop client;
    EXPECT_EQ(StartWith(client, {"--new-shortcut", "/a b", "tray"}), 0);
    EXPECT_EQ(client.Sent, (std::vector<std::string>{"/a b", "tray"}));
    EXPECT_TRUE(client.Steps.empty());
    EXPECT_TRUE(client.Started.empty());

    FakeDesktop noFolder;
    EXPECT_EQ(StartWith(noFolder, {"--new-shortcut"}), 2);
    EXPECT_EQ(noFolder.Errors.size(), 1u);
}

TEST(Startup, StopsWithoutADesktopOrBesideARunningCopy)
{
    FakeDesktop noDisplay;
    noDisplay.OpenError = "no X display";
    EXPECT_EQ(StartWith(noDisplay, {}), 1);
    EXPECT_EQ(noDisplay.Errors, std::vector<std::string>{"no X display."});
    EXPECT_EQ(noDisplay.Steps, std::vector<std::string>{"open"});

    FakeDesktop second;
    second.InstanceAnswer = IDesktop::Instance::AlreadyRunning;
    EXPECT_EQ(StartWith(second, {}), 0);
    EXPECT_EQ(second.Steps, (std::vector<std::string>{"open", "instance"}));

    FakeDesktop broken;
    broken.InstanceAnswer = IDesktop::Instance::Failed;
    EXPECT_EQ(StartWith(broken, {}), 1);
    EXPECT_EQ(broken.Steps, (std::vector<std::string>{"open", "instance", "start error: lock folder unusable"}));
}

TEST(Startup, LoadsBeforeListeningAndShowsTheWindowUnlessStartedForTheTray)
{
    for (bool trayOnly : {false, true}) {
        FakeDesktop desktop;
        desktop.Storage.Files[FakeDesktop::kPath] = "[Shortcuts]\nCount=1\n0Path=/a\n0ShortCut=49222\n";
        desktop.WhileRunning = [](FakeDesktop& d) {
            EXPECT_TRUE(d.Registrar->Held(kModControl | kModAlt, 'F'));
        };
        EXPECT_EQ(StartWith(desktop, trayOnly ? std::vector<std::string>{"tray"} : std::vector<std::string>{}), 0);
        EXPECT_EQ(desktop.Steps,
                  trayOnly ? (std::vector<std::string>{"open", "instance", "registrar", "window created",
                                                       "listening, 1 loaded", "tray icon", "event loop"})
                           : (std::vector<std::string>{"open", "instance", "registrar", "window created",
                                                       "listening, 1 loaded", "tray icon", "window shown",
                                                       "event loop"}));
    }
}

TEST(Startup, SessionEndSavesQuietlyOnceAndQuits)
{
    FakeDesktop desktop;
    desktop.WhileRunning = [](FakeDesktop& d) {
        d.Dialog.Steps = {[&d](FakeDialog& dialog) {
            d.SessionEnd();  // the session ends while a request's dialog is open
            d.SessionEnd();  // and the signal comes twice
            dialog.FolderText = "/late";
            return true;
        }};
        bool replied = false;
        d.Request("/late", [&] { replied = true; }, nullptr);
        EXPECT_TRUE(replied);  // its command has ended: the sender stops waiting
        EXPECT_EQ(d.Controller->Shortcuts().Count(), 0);  // but nothing was added after the end
    };
    EXPECT_EQ(StartWith(desktop, {}), 0);
    EXPECT_EQ(desktop.Storage.Writes, 1);
    EXPECT_TRUE(desktop.Messages.Shown.empty());
    const std::vector<std::string> tail(desktop.Steps.end() - 2, desktop.Steps.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"event loop", "quit"}));
}

TEST(Startup, TheClosePathEndsTheEventLoop)
{
    FakeDesktop desktop;
    desktop.WhileRunning = [](FakeDesktop& d) {
        ASSERT_TRUE(d.Controller->SaveAndRelease());
        d.Closed();
        d.SessionEnd();  // after the close nothing more is saved or ended
    };
    EXPECT_EQ(StartWith(desktop, {}), 0);
    EXPECT_EQ(desktop.Steps.back(), "quit");
    EXPECT_EQ(desktop.Storage.Writes, 1);
}

// `--new-shortcut` without a running Vantroo: one is started in the tray and
// the folder goes to it like to any running copy; a start that lost the race
// to another leaves the folder to the winner.
TEST(Startup, ANewShortcutRequestStartsVantrooWhenNoneRuns)
{
    using D = IDesktop::Delivery;
    const std::vector<std::string> forRequests{"--tray-for-requests"};
    const struct {
        const char* Name;
        std::vector<D> Deliveries;
        std::vector<std::optional<int>> CopyEnds;
        int Result;
        std::size_t Starts;
        std::vector<std::string> Errors;
    } cases[] = {
        {"running: no start", {}, {}, 0, 0, {}},
        {"started, takes the request once it listens",
         {D::NotRunning, D::NotRunning, D::NotRunning}, {}, 0, 1, {}},
        {"lost the race: the winner takes it, no second start", {D::NotRunning, D::NotRunning, D::NotRunning},
         {std::nullopt, kExitAnotherCopyRuns}, 0, 1, {}},
        {"the start failed", {D::NotRunning, D::NotRunning}, {1}, 1, 1,
         {"Vantroo is not running, and starting it failed (exit status 1)."}},
        {"delivery broke", {D::NotRunning, D::Failed}, {}, 1, 1, {"socket refused"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeDesktop client;
        client.Deliveries = c.Deliveries;
        client.CopyEnds = c.CopyEnds;
        EXPECT_EQ(StartWith(client, {"--new-shortcut", "/f"}), c.Result);
        EXPECT_EQ(client.Started, std::vector<std::vector<std::string>>(c.Starts, forRequests));
        EXPECT_EQ(client.Errors, c.Errors);
        EXPECT_TRUE(client.Steps.empty());  // the client itself never becomes Vantroo
    }

    // A winner that never takes requests: started again after a while, in
    // case it ended; in the end given up, not waited for forever.
    FakeDesktop silent;
    silent.Deliveries.assign(100000, D::NotRunning);
    silent.CopyEnds.assign(100000, kExitAnotherCopyRuns);
    EXPECT_EQ(StartWith(silent, {"--new-shortcut", "/f"}), 1);
    EXPECT_EQ(silent.Started.size(), 6u);
    EXPECT_EQ(silent.Errors, std::vector<std::string>{"Vantroo is running but takes no requests."});

    FakeDesktop unstartable;
    unstartable.Deliveries = {D::NotRunning};
    unstartable.CanStart = false;
    EXPECT_EQ(StartWith(unstartable, {"--new-shortcut", "/f", "/g"}), 1);
    EXPECT_EQ(unstartable.Errors, std::vector<std::string>{"cannot start"});
    EXPECT_EQ(unstartable.Sent, std::vector<std::string>{"/f"});  // the next folder is not tried
}

TEST(Startup, ACopyStartedForRequestsStaysInTheTrayAndEndsQuietlyBesideAnother)
{
    FakeDesktop winner;
    EXPECT_EQ(StartWith(winner, {"--tray-for-requests"}), 0);
    EXPECT_EQ(winner.Steps, (std::vector<std::string>{"open", "instance, quietly", "registrar", "window created",
                                                      "listening, 0 loaded", "tray icon", "event loop"}));

    FakeDesktop loser;
    loser.InstanceAnswer = IDesktop::Instance::AlreadyRunning;
    EXPECT_EQ(StartWith(loser, {"--tray-for-requests"}), kExitAnotherCopyRuns);
    EXPECT_EQ(loser.Steps, (std::vector<std::string>{"open", "instance, quietly"}));
}

TEST(Startup, AnUnknownSwitchStartsNothingAndHelpNamesEverySwitch)
{
    FakeDesktop desktop;
    EXPECT_EQ(StartWith(desktop, {"--lsit"}), 2);
    EXPECT_TRUE(desktop.Steps.empty());
    ASSERT_EQ(desktop.Errors.size(), 1u);
    EXPECT_EQ(desktop.Errors[0].rfind("unknown switch --lsit\nUsage: vantroo [tray]\n", 0), 0u) << desktop.Errors[0];

    FakeDesktop help;
    EXPECT_EQ(StartWith(help, {"--help"}), 0);
    for (const char* name : {"tray", "--new-shortcut", "--list", "--add", "--force", "--remove",
                             "--tray-for-requests", "--help", "--version", "--platform-switch"})
        EXPECT_NE(help.Out.find(std::string("  ") + name), std::string::npos) << name;
    EXPECT_EQ(help.Out.find("%PLATFORM%"), std::string::npos);

    FakeDesktop usage;
    EXPECT_EQ(StartWith(usage, {"--add"}), 2);
    EXPECT_EQ(usage.Errors, std::vector<std::string>{"--add needs a folder. See vantroo --help."});
    EXPECT_TRUE(usage.Steps.empty());
}

TEST(Startup, WithNothingRunningACommandWorksOnTheFileAndStartsNothing)
{
    FakeDesktop desktop;
    desktop.Shell.Folders = {"/home/u/docs", "/b"};
    desktop.Storage.Files[FakeDesktop::kPath] = "; mine\n[Shortcuts]\nCount=1\n0Path=/b\n0ShortCut=0\n";
    EXPECT_EQ(StartWith(desktop, {"--add", "docs", "ctrl+alt+d"}), 0);
    EXPECT_EQ(desktop.Steps, std::vector<std::string>{"instance, quietly"});
    EXPECT_EQ(desktop.Errors, std::vector<std::string>{
        "Vantroo is not running: the shortcut is saved, and its key is tried when Vantroo starts."});
    // The list stays where it stood; the new section goes at the end.
    EXPECT_EQ(desktop.Storage.Files[FakeDesktop::kPath],
              "; mine\n[Shortcuts]\nCount=2\n0Path=/b\n0ShortCut=0\n1Path=/home/u/docs\n1ShortCut=49220\n\n"
              "[Options]\nWarnWeakKey=1\nConfirmExit=1\nDClickEdits=0\nRunOnStarup=1\nSwitchFileDialogs=1\n");

    FakeDesktop list;
    list.Storage = desktop.Storage;
    EXPECT_EQ(StartWith(list, {"--list"}), 0);
    EXPECT_EQ(list.Out, "\t/b\nCtrl+Alt+D\t/home/u/docs\n");
    EXPECT_TRUE(list.Errors.empty());

    // A read-only file: a clear error, and the file as it was.
    FakeDesktop readOnly;
    readOnly.Storage = desktop.Storage;
    readOnly.Storage.FailWrites = true;
    EXPECT_EQ(StartWith(readOnly, {"--remove", "/b"}), 1);
    EXPECT_EQ(readOnly.Errors, std::vector<std::string>{"Unable to write to /cfg/vantroo.ini."});
    EXPECT_EQ(readOnly.Storage.Files, desktop.Storage.Files);

    // A file that is there but cannot be read: every command says so, none
    // lists an empty table or saves over the file.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"--list"}, {"--add", "/b"}, {"--remove", "/b"}}) {
        FakeDesktop unreadable;
        unreadable.Shell.Folders = {"/b"};
        unreadable.Storage = desktop.Storage;
        unreadable.Storage.Unreadable.insert(FakeDesktop::kPath);
        unreadable.Storage.Writes = 0;
        EXPECT_EQ(StartWith(unreadable, command), 1) << command[0];
        EXPECT_EQ(unreadable.Out, "") << command[0];
        EXPECT_EQ(unreadable.Errors, std::vector<std::string>{"Unable to read /cfg/vantroo.ini (held by another "
                                                              "program). Nothing was changed."})
            << command[0];
        EXPECT_EQ(unreadable.Storage.Writes, 0) << command[0];
    }
}

TEST(Startup, WithVantrooRunningACommandChangesItsKeysAndItSavesThem)
{
    FakeDesktop running;
    running.Shell.Folders = {"/a"};
    running.WhileRunning = [](FakeDesktop& d) {
        FakeDesktop client;
        client.Commands = d.Commands;
        EXPECT_EQ(StartWith(client, {"--add", "/a", "Ctrl+Alt+D"}), 0);
        EXPECT_TRUE(client.Steps.empty()) << "the client neither locks nor starts anything";
        EXPECT_TRUE(client.Errors.empty());
        EXPECT_TRUE(d.Registrar->Held(kModControl | kModAlt, 'D'));
        EXPECT_EQ(d.List.Rows, std::vector<std::string>{"Ctrl+Alt+D\t/a"});
        EXPECT_NE(d.Storage.Files[FakeDesktop::kPath].find("0ShortCut=49220"), std::string::npos);

        EXPECT_EQ(StartWith(client, {"--add", "/a", "Ctrl+Alt+D"}), 1);
        EXPECT_EQ(client.Errors, std::vector<std::string>{"The list already has this shortcut: /a with Ctrl+Alt+D."});
        // Blanks, doubled separators, "." and ".." make no other folder; the
        // running copy takes a command line's folder in that form too.
        client.Errors.clear();
        EXPECT_EQ(StartWith(client, {"--add", "  /x/../a//./  "}), 0);
        EXPECT_EQ(d.List.Rows, (std::vector<std::string>{"(No HotKey)\t/a", "Ctrl+Alt+D\t/a"}));
        EXPECT_EQ(StartWith(client, {"--add", "/a/"}), 1);
        EXPECT_EQ(client.Errors.back(), "The list already has this shortcut: /a without a hot key.");
        auto add = [](const std::string& folder) {
            ShortcutCommand command;
            command.Action = ShortcutCommand::Verb::Add;
            command.Folder = folder;
            return EncodeShortcutCommand(command);
        };
        auto answer = [&d](const std::string& block) {
            std::string given;
            d.Commands(block, [&given](const std::string& a) { given = a; });
            return given;
        };
        EXPECT_EQ(answer(add("/a//")),
                  EncodeShortcutCommandAnswer({1, "", "The list already has this shortcut: /a without a hot key."}));
        EXPECT_EQ(StartWith(client, {"--add", "/a\nb"}), 1);
        EXPECT_EQ(client.Errors.back(), "The folder \"/a\\nb\" cannot be stored: it holds a line break, and the "
                                        "settings file keeps each folder on one line.");
        EXPECT_EQ(answer(add("/a\rb")),
                  EncodeShortcutCommandAnswer({1, "", "The folder \"/a\\rb\" cannot be stored: it holds a line "
                                                      "break, and the settings file keeps each folder on one line."}));
        EXPECT_EQ(StartWith(client, {"--remove", "/a", ""}), 0);
        EXPECT_EQ(StartWith(client, {"--remove", "/a"}), 0);
        EXPECT_FALSE(d.Registrar->Held(kModControl | kModAlt, 'D'));
    };
    EXPECT_EQ(StartWith(running, {"tray"}), 0);
    EXPECT_FALSE(running.Commands) << "no command reaches a controller that has gone";
}

TEST(Startup, ACommandWaitsForACopyThatIsStartingAndReportsAFailedDelivery)
{
    FakeDesktop starting;
    starting.InstanceAnswer = IDesktop::Instance::AlreadyRunning;
    starting.CommandDeliveries = {IDesktop::Delivery::NotRunning, IDesktop::Delivery::NotRunning,
                                  IDesktop::Delivery::Answered};
    starting.Commands = [](const std::string&, IDesktop::CommandReply reply) {
        reply(EncodeShortcutCommandAnswer({0, "Ctrl+Alt+D\t/a\n", ""}));
    };
    EXPECT_EQ(StartWith(starting, {"--list"}), 0);
    EXPECT_EQ(starting.Out, "Ctrl+Alt+D\t/a\n");
    EXPECT_EQ(starting.Waits, 2);

    FakeDesktop broken;
    broken.CommandDeliveries = {IDesktop::Delivery::Failed};
    EXPECT_EQ(StartWith(broken, {"--list"}), 1);
    EXPECT_EQ(broken.Errors, std::vector<std::string>{"socket refused"});

    FakeDesktop garbled;
    garbled.Commands = [](const std::string&, IDesktop::CommandReply reply) { reply("garbage"); };
    EXPECT_EQ(StartWith(garbled, {"--list"}), 1);
    EXPECT_EQ(garbled.Errors, std::vector<std::string>{"The running Vantroo gave an answer that cannot be read."});
}
