// The sway registrar against a real headless sway: bindings added and
// dropped through its IPC socket, presses typed with a virtual keyboard
// (wtype), a reload with a changed configuration, and sway's end.
//
// sway refuses to run as root, and the registrar talks only to a sway of its
// own user: run as root, this program becomes nobody before anything else.

#include <gtest/gtest.h>

#include <string_view>

#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sway/SwayHotKeyRegistrar.h"

extern char** environ;

namespace vantroo {
namespace {

namespace fs = std::filesystem;
using State = BindingAnswer::State;

constexpr unsigned CTRL_ALT = kModControl | kModAlt;

bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer tick;  // wakes the blocking wait below now and then
    tick.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs a program with this environment but for the display's and sway's
// own, plus extraEnv; its exit status, or, with started, its process.
int Spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv, pid_t* started = nullptr)
{
    std::vector<std::string> environment(extraEnv);
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SWAYSOCK" && name != "XDG_RUNTIME_DIR")
            environment.push_back(text);
    }
    std::vector<char*> envp, argv;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    if (started) {
        *started = pid;
        return 0;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SwayHotKeyRegistrarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/vantroo-sway-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        FFolder = folder;
        FConfig = FFolder + "/config";
        WriteConfig("bindsym Ctrl+Alt+u exec true\n");
        FRuntime = FFolder + "/runtime";
        fs::create_directory(FRuntime);
        fs::permissions(FRuntime, fs::perms::owner_all);
        ASSERT_EQ(Spawn({"sway", "-c", FConfig},
                      {"XDG_RUNTIME_DIR=" + FRuntime, "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1"},
                      &FSway),
                  0);
        ASSERT_TRUE(PumpUntil([&] { return Find("sway-ipc.", ".sock") && Find("wayland-", ""); }))
            << "sway did not start in " << FRuntime;
        FSocket = *Find("sway-ipc.", ".sock");
        FWayland = fs::path(*Find("wayland-", "")).filename();
        std::string error;
        FRegistrar = SwayHotKeyRegistrar::Create(FSocket, nullptr, &error);
        ASSERT_TRUE(FRegistrar) << error;
        FRegistrar->SetHandlers([this](const void* owner) { ++FPresses[owner]; },
                                [this](const void* owner, const BindingAnswer& answer) { FAnswers[owner] = answer; });
        FRegistrar->SetGoneHandler([this] { ++FGone; });
    }

    void TearDown() override
    {
        FRegistrar.reset();
        if (FSway > 0) {
            kill(FSway, SIGTERM);
            waitpid(FSway, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(FFolder, ignored);
    }

    std::optional<std::string> Find(const std::string& prefix, const std::string& suffix) const
    {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(FRuntime, error)) {
            const std::string name = entry.path().filename();
            if (name.rfind(prefix, 0) == 0 && name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                name.find(".lock") == std::string::npos)
                return entry.path().string();
        }
        return std::nullopt;
    }

    void WriteConfig(const std::string& text) { std::ofstream(FConfig) << text; }

    int SwayMsg(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"swaymsg", "-q", "-s", FSocket});
        return Spawn(args, {});
    }

    // Whether sway holds a --no-repeat binding of combo (Vantroo's kind);
    // takes it away when it does.
    bool Holds(const std::string& combo) { return SwayMsg({"--", "unbindsym", "--no-repeat", combo}) == 0; }

    // Presses Ctrl+Alt+key until owner has count presses (a busy sway may
    // drop a virtual key); false when it never does.
    bool PressUntil(const std::string& key, const void* owner, int count)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (Spawn({"wtype", "-M", "ctrl", "-M", "alt", "-P", key, "-p", key, "-m", "alt", "-m", "ctrl"},
                    {"XDG_RUNTIME_DIR=" + FRuntime, "WAYLAND_DISPLAY=" + FWayland}) != 0)
                return false;
            if (PumpUntil([&] { return FPresses[owner] >= count; }, 2000))
                return true;
        }
        return false;
    }

    std::vector<State> Ask(const std::vector<BindingRequest>& set)
    {
        for (const BindingRequest& request : set)
            FAnswers.erase(request.Owner);
        FRegistrar->Request(set);
        for (const BindingRequest& request : set)
            EXPECT_FALSE(FAnswers.count(request.Owner)) << "answered from inside Request";
        EXPECT_TRUE(PumpUntil([&] {
            return std::all_of(set.begin(), set.end(), [&](const BindingRequest& r) { return FAnswers.count(r.Owner); });
        })) << "an answer did not come";
        std::vector<State> states;
        for (const BindingRequest& request : set)
            states.push_back(FAnswers[request.Owner].What);
        return states;
    }

    std::string FFolder, FConfig, FRuntime, FSocket, FWayland;
    pid_t FSway = 0;
    std::unique_ptr<SwayHotKeyRegistrar> FRegistrar;
    std::map<const void*, BindingAnswer> FAnswers;
    std::map<const void*, int> FPresses;
    int FGone = 0;
    const int FOwnerA = 0, FOwnerB = 0;
};

TEST_F(SwayHotKeyRegistrarTest, AKeyOfTheConfigurationIsRefusedWithItsLineAndAFreeOneIsBound)
{
    const BindingRequest d{&FOwnerA, {CTRL_ALT, 'D'}, "/d"}, u{&FOwnerB, {CTRL_ALT, 'U'}, "/u"};
    ASSERT_EQ(Ask({d, u}), (std::vector<State>{State::Bound, State::Refused}));
    EXPECT_EQ(FAnswers[&FOwnerB].Holder, HotKeyHolder::ConfigurationLineOf("sway", FConfig, 1));
    ASSERT_TRUE(PressUntil("d", &FOwnerA, 1));
    EXPECT_EQ(FPresses[&FOwnerB], 0);

    // Out of the set, the binding is gone from sway before Request returns;
    // a new one is there.
    const BindingRequest e{&FOwnerA, {CTRL_ALT, 'E'}, "/e"};
    FRegistrar->Request({u, e});
    EXPECT_FALSE(Holds("Ctrl+Alt+d"));
    EXPECT_TRUE(Holds("Ctrl+Alt+e"));
}

TEST_F(SwayHotKeyRegistrarTest, AfterAReloadEachKeyIsAnsweredAnew)
{
    const BindingRequest d{&FOwnerA, {CTRL_ALT, 'D'}, "/d"}, u{&FOwnerB, {CTRL_ALT, 'U'}, "/u"};
    ASSERT_EQ(Ask({d, u}), (std::vector<State>{State::Bound, State::Refused}));

    // The new configuration binds D and frees U.
    WriteConfig("# Vantroo's D is the user's now\nbindsym Ctrl+Alt+d exec true\n");
    ASSERT_EQ(SwayMsg({"reload"}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        return FAnswers[&FOwnerA].What == State::Refused && FAnswers[&FOwnerB].What == State::Bound;
    })) << "no later answers after the reload";
    EXPECT_EQ(FAnswers[&FOwnerA].Holder, HotKeyHolder::ConfigurationLineOf("sway", FConfig, 2));
    ASSERT_TRUE(PressUntil("u", &FOwnerB, 1));
    EXPECT_EQ(FPresses[&FOwnerA], 0);

    // A reload that changes nothing for Vantroo's keys tells nothing new.
    FAnswers.clear();
    ASSERT_EQ(SwayMsg({"reload"}), 0);
    ASSERT_TRUE(PressUntil("u", &FOwnerB, 2));  // the reload has been handled: U was bound again
    EXPECT_TRUE(FAnswers.empty());
}

TEST_F(SwayHotKeyRegistrarTest, SwaysEndIsToldOnce)
{
    ASSERT_EQ(Ask({{&FOwnerA, {CTRL_ALT, 'D'}, "/d"}}), std::vector<State>{State::Bound});
    kill(FSway, SIGTERM);
    waitpid(FSway, nullptr, 0);
    FSway = 0;
    ASSERT_TRUE(PumpUntil([&] { return FGone > 0; }));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(FGone, 1);
    EXPECT_EQ(Ask({{&FOwnerB, {CTRL_ALT, 'E'}, "/e"}}), std::vector<State>{State::Refused});
}

}  // namespace
}  // namespace vantroo

int main(int argc, char** argv)
{
    // Listing the cases (ctest's discovery) writes where root put the build,
    // and runs no sway: it stays as it was started.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::string_view(argv[i]) == "--gtest_list_tests";
    if (geteuid() == 0 && !listing) {
        constexpr uid_t kNobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            std::perror("cannot become nobody");
            return 1;
        }
        setenv("HOME", "/tmp", 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
