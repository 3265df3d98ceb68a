#pragma once
// A private Xvfb for tests that need a display, a second X client to
// compete with the code under test, and helpers to press keys and to run
// the Qt event loop until something happened.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace vantroo::testing {

// One QCoreApplication for the whole test program, with a private 0700
// runtime folder.
inline void EnsureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static char runtimeDir[] = "/tmp/vantroo-test-runtime-XXXXXX";
    if (mkdtemp(runtimeDir)) {
        setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
        std::atexit([] { rmdir(runtimeDir); });
    }
    static int argc = 1;
    static char name[] = "vantroo_platform_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Runs the event loop until done() holds; false on timeout.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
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

// Runs a program with DISPLAY=display and waits for it; its exit status,
// or -1 when it could not be run.
inline int RunOnDisplay(const std::string& display, const std::vector<std::string>& args)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0)
            environment.emplace_back(*entry);
    }
    environment.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = args;
    std::vector<char*> argv;
    for (std::string& arg : argCopy)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private Xvfb through the tests' one launcher (tests/support/xdisplay.py),
// with fast autorepeat so held-key tests stay short. The launcher keeps the
// server while our end of its standard input stays open.
class XvfbServer {
public:
    XvfbServer()
    {
        int toLauncher[2];
        int fromLauncher[2];
        if (pipe2(toLauncher, O_CLOEXEC) != 0)
            return;
        if (pipe2(fromLauncher, O_CLOEXEC) != 0) {
            close(toLauncher[0]);
            close(toLauncher[1]);
            return;
        }
        const char* argv[] = {"python3", VANTROO_TEST_SUPPORT_DIR "/xdisplay.py", "--screen", "640x480x24",
                              "--", "-ardelay", "100", "-arinterval", "20", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toLauncher[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromLauncher[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&FPid, "python3", &actions, nullptr,
                                         const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toLauncher[0]);
        close(fromLauncher[1]);
        FLauncherInput = toLauncher[1];
        if (spawned != 0) {
            FPid = -1;
            close(fromLauncher[0]);
            return;
        }
        // The display arrives as one line once the server accepts clients.
        std::string line;
        const QDeadlineTimer deadline(20000);
        pollfd readable{fromLauncher[0], POLLIN, 0};
        while (!deadline.hasExpired() && poll(&readable, 1, int(deadline.remainingTime())) > 0) {
            char c = 0;
            if (read(fromLauncher[0], &c, 1) != 1 || c == '\n')
                break;
            line += c;
        }
        close(fromLauncher[0]);
        if (line.size() > 1 && line[0] == ':')
            FDisplay = line;
    }

    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when the server did not come up.
    const std::string& Display() const { return FDisplay; }

    // Ends the server; it is gone when this returns.
    void Stop()
    {
        if (FLauncherInput >= 0) {
            close(FLauncherInput);
            FLauncherInput = -1;
        }
        if (FPid > 0) {
            waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
    }

private:
    pid_t FPid = -1;
    int FLauncherInput = -1;
    std::string FDisplay;
};

// Another X client on the same display: grabs keys, changes the mapping,
// reads the keyboard state.
class OtherXClient {
public:
    explicit OtherXClient(const std::string& display)
        : FConnection(xcb_connect(display.c_str(), nullptr))
    {
        if (!xcb_connection_has_error(FConnection))
            FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
    }
    ~OtherXClient() { xcb_disconnect(FConnection); }
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    bool Ok() const { return !xcb_connection_has_error(FConnection); }
    xcb_connection_t* Connection() const { return FConnection; }

    // The first key whose unshifted symbol is keysym in the current mapping; 0 if none.
    xcb_keycode_t Keycode(xcb_keysym_t keysym) const
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(FConnection);
        xcb_keycode_t found = 0;
        const xcb_setup_t* setup = xcb_get_setup(FConnection);
        for (int keycode = setup->min_keycode; keycode <= setup->max_keycode && !found; ++keycode) {
            if (xcb_key_symbols_get_keysym(symbols, xcb_keycode_t(keycode), 0) == keysym)
                found = xcb_keycode_t(keycode);
        }
        xcb_key_symbols_free(symbols);
        return found;
    }

    bool Grab(xcb_keycode_t keycode, std::uint16_t modifiers)
    {
        xcb_generic_error_t* error = xcb_request_check(
            FConnection, xcb_grab_key_checked(FConnection, 0, FRoot, modifiers, keycode,
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

    void Ungrab(xcb_keycode_t keycode, std::uint16_t modifiers)
    {
        // Checked, so the key is free before the next request of anyone.
        std::free(xcb_request_check(FConnection,
                                    xcb_ungrab_key_checked(FConnection, keycode, FRoot, modifiers)));
    }

    // Whether the combination is free for this client; leaves it free.
    bool CanGrab(xcb_keycode_t keycode, std::uint16_t modifiers)
    {
        if (!Grab(keycode, modifiers))
            return false;
        Ungrab(keycode, modifiers);
        return true;
    }

    // The modifier and lock state of the core keyboard.
    std::uint16_t ModifierState() const
    {
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
            FConnection, xcb_query_pointer(FConnection, FRoot), nullptr);
        const std::uint16_t mask = reply ? reply->mask : 0;
        std::free(reply);
        return mask & 0xFF;
    }

private:
    xcb_connection_t* FConnection;
    xcb_window_t FRoot = 0;
};

}  // namespace vantroo::testing
