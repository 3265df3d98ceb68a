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
    class Window : public IMainWindow {
    public:
        Window(FakeDesktop& desktop, MainController& controller) : FDesktop(desktop), FController(controller)
        {
            controller.AttachViews(&desktop.List, &desktop.Dialog);
        }
        void FormCreate() override
        {
            FDesktop.Steps.push_back("window created");
            FController.FormCreate();
        }
        void ShowAtStart(bool show) override { FDesktop.Steps.push_back(show ? "window shown" : "tray only"); }
        void OnClosed(std::function<void()> handler) override { FDesktop.Closed = std::move(handler); }

    private:
        FakeDesktop& FDesktop;
        MainController& FController;
    };

    class Listener : public IRequestListener {};

    void PrintOut(const std::string& text) override { Out += text; }
    void PrintError(const std::string& line) override { Errors.push_back(line); }
    int SendNewShortcutRequests(const std::vector<std::string>& folders) override
    {
        Sent = folders;
        return 0;
    }
    bool Open(std::string* error) override
    {
        Steps.push_back("open");
        *error = OpenError;
        return OpenError.empty();
    }
    Instance AcquireSingleInstance(std::string* error) override
    {
        Steps.push_back("instance");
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
        return {registrar, Storage, Shell, Startup, Messages, nullptr, CompareIgnoringCase, kPath};
    }
    std::unique_ptr<IMainWindow> CreateMainWindow(MainController& controller) override
    {
        Controller = &controller;
        return std::make_unique<Window>(*this, controller);
    }
    void OnSessionEnd(std::function<void()> handler) override { SessionEnd = std::move(handler); }
    std::unique_ptr<IRequestListener> ListenForRequests(RequestHandler handler, std::string*) override
    {
        Steps.push_back("listening");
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
                  (std::vector<std::string>{"open", "instance", "registrar", "window created", "listening",
                                            trayOnly ? "tray only" : "window shown", "event loop"}));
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
        d.Request("/late", [&] { replied = true; });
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
        ASSERT_TRUE(d.Controller->FormClose());
        d.Closed();
        d.SessionEnd();  // after the close nothing more is saved or ended
    };
    EXPECT_EQ(StartWith(desktop, {}), 0);
    EXPECT_EQ(desktop.Steps.back(), "quit");
    EXPECT_EQ(desktop.Storage.Writes, 1);
}
