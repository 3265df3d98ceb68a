// The request channel: the socket server in a Qt event loop, its
// command-line client, and clients that misbehave.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/RequestClient.h"
#include "platform/linux/RequestServer.h"
#include "platform/linux/RuntimeDir.h"

namespace vantroo {
namespace {

using namespace std::chrono_literals;

struct Outcome {
    int Result = 0;
    std::string Error;
};

struct Request {
    std::string Path;
    RequestServer::Reply Reply;
};

int OpenDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A hand-made client, for the requests the real client never sends.
int RawConnect(const std::string& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    return fd;
}

void RawSend(int fd, const std::string& bytes)
{
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}

// What the server sent before closing; nullopt while the connection is open.
std::optional<std::string> RawReceiveAll(int fd)
{
    std::string received;
    char buffer[64];
    for (;;) {
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (count > 0)
            received.append(buffer, std::size_t(count));
        else if (count == 0)
            return received;
        else
            return std::nullopt;
    }
}

const std::string kAnswerZero(4, '\0');

class RequestChannelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "vantroo_platform_tests";
            static char* argv[] = {name, nullptr};
            s_App = new QCoreApplication(argc, argv);
        }
    }
    static void TearDownTestSuite()
    {
        delete s_App;
        s_App = nullptr;
    }

    void SetUp() override
    {
        char pattern[] = "/tmp/vantroo-channel-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FDir = pattern;
        FSocket = FDir + "/requests.sock";
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            FOldRuntime = old;
    }
    void TearDown() override
    {
        FServer.reset();
        if (FOldRuntime)
            ::setenv("XDG_RUNTIME_DIR", FOldRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::system(("rm -rf '" + FDir + "'").c_str());
    }

    // Listens at FSocket; every request is recorded in FRequests, answered at
    // once when FAnswerAtOnce is set.
    void StartServer(std::string socketPath = {})
    {
        FServer = std::make_unique<RequestServer>([this](const std::string& path, RequestServer::Reply reply) {
            FRequests.push_back({path, reply});
            if (FAnswerAtOnce)
                reply();
        });
        std::string error;
        ASSERT_TRUE(FServer->Listen(socketPath.empty() ? FSocket : socketPath, &error)) << error;
    }

    std::future<Outcome> SendInBackground(const std::string& folder, std::string socketPath = {})
    {
        if (socketPath.empty())
            socketPath = FSocket;
        return std::async(std::launch::async, [socketPath, folder] {
            Outcome outcome;
            outcome.Result = SendNewShortcutRequestTo(socketPath, folder, &outcome.Error);
            return outcome;
        });
    }

    // Runs the event loop until done() holds or the limit has passed.
    static bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
    {
        if (done())
            return true;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (done() || std::chrono::steady_clock::now() > deadline)
                loop.quit();
        });
        tick.start(5);
        loop.exec();
        return done();
    }
    static void RunFor(std::chrono::milliseconds time)
    {
        const auto until = std::chrono::steady_clock::now() + time;
        RunUntil([&] { return std::chrono::steady_clock::now() >= until; });
    }
    static bool Ready(const std::future<Outcome>& future) { return future.wait_for(0s) == std::future_status::ready; }

    static QCoreApplication* s_App;
    std::string FDir;
    std::string FSocket;
    std::optional<std::string> FOldRuntime;
    std::unique_ptr<RequestServer> FServer;
    std::vector<Request> FRequests;
    bool FAnswerAtOnce = false;
};

QCoreApplication* RequestChannelTest::s_App = nullptr;

TEST_F(RequestChannelTest, TheExactPathReachesTheHandlerAndTheClientWaitsForTheReply)
{
    // The command-line client finds the server in the private runtime folder.
    ::setenv("XDG_RUNTIME_DIR", FDir.c_str(), 1);
    std::string error;
    const std::string runtime = PrivateRuntimeDir(&error);
    ASSERT_EQ(runtime, FDir + "/vantroo") << error;
    StartServer(RequestSocketPath(runtime));

    const std::vector<std::string> paths = {
        "/home/me/Projects & Notes/ünïcödé ✓",
        "/with\nnewline/and\ttab/-dash/$HOME/'quote\"",
        std::string(kMaxRequestPathBytes - 1, 'x').insert(0, "/"),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path.substr(0, 40));
        FRequests.clear();
        auto sent = std::async(std::launch::async, [path] {
            Outcome outcome;
            outcome.Result = SendNewShortcutRequest(path, &outcome.Error);
            return outcome;
        });
        ASSERT_TRUE(RunUntil([&] { return !FRequests.empty(); }));
        EXPECT_EQ(FRequests[0].Path, path);

        RunFor(100ms);
        EXPECT_FALSE(Ready(sent)) << "the client must wait until the command has ended";
        FRequests[0].Reply();
        FRequests[0].Reply();  // a second call changes nothing
        ASSERT_TRUE(RunUntil([&] { return Ready(sent); }));
        const Outcome outcome = sent.get();
        EXPECT_EQ(outcome.Result, 0) << outcome.Error;
        EXPECT_EQ(FRequests.size(), 1u);
    }
}

TEST_F(RequestChannelTest, WithoutAServerTheClientSaysVantrooIsNotRunning)
{
    // A socket file left behind by a copy that crashed refuses connections.
    const std::string stale = FDir + "/stale.sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", stale.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);

    for (const std::string& socketPath : {FDir + "/missing.sock", stale}) {
        std::string error;
        EXPECT_EQ(SendNewShortcutRequestTo(socketPath, "/tmp", &error), kVantrooNotRunning);
        EXPECT_EQ(error, "Vantroo is not running.");
    }

    // A server started later replaces the stale file.
    StartServer(stale);
    FAnswerAtOnce = true;
    auto sent = SendInBackground("/tmp", stale);
    ASSERT_TRUE(RunUntil([&] { return Ready(sent); }));
    EXPECT_EQ(sent.get().Result, 0);
    struct stat st;
    ASSERT_EQ(::lstat(stale.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the socket is the user's alone";
}

TEST_F(RequestChannelTest, TheRequestEndsAtTheFirstZeroByteOrAtTheEndOfSending)
{
    StartServer();
    const std::string longest(kMaxRequestPathBytes, 'y');
    struct Case {
        std::string sent;
        bool endSending;
        std::string path;
    } const cases[] = {
        {"/no zero byte", true, "/no zero byte"},
        {std::string("/first\0second", 13), false, "/first"},
        {std::string("\0", 1), false, ""},
        {longest, true, longest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        FRequests.clear();
        const int fd = RawConnect(FSocket);
        RawSend(fd, c.sent);
        if (c.endSending)
            ::shutdown(fd, SHUT_WR);
        ASSERT_TRUE(RunUntil([&] { return !FRequests.empty(); }));
        EXPECT_EQ(FRequests[0].Path, c.path);
        EXPECT_EQ(RawReceiveAll(fd), std::nullopt);
        FRequests[0].Reply();
        EXPECT_EQ(RawReceiveAll(fd), kAnswerZero);
        ::close(fd);
    }
}

TEST_F(RequestChannelTest, MalformedRequestsAreDroppedWithoutReachingTheHandler)
{
    StartServer();
    FServer->SetClientTimeout(300ms);
    struct Case {
        const char* name;
        std::string sent;
        bool hangUp;
    } const cases[] = {
        {"over the size limit", std::string(kMaxRequestPathBytes + 1, 'z'), false},
        {"zero byte beyond the limit", std::string(kMaxRequestPathBytes + 1, 'z') + '\0', false},
        {"hangs up mid-request", "/half a pa", true},
        {"connects and hangs up", "", true},
        {"sends nothing and stalls", "", false},
        {"sends part and stalls", "/never end", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = RawConnect(FSocket);
        if (!c.sent.empty())
            RawSend(fd, c.sent);
        if (c.hangUp) {
            ::close(fd);
            RunFor(50ms);
        } else {
            // The server closes the connection without an answer.
            std::optional<std::string> received;
            EXPECT_TRUE(RunUntil([&] {
                if (!received)
                    received = RawReceiveAll(fd);
                return received.has_value();
            }, 3s));
            EXPECT_EQ(received, std::string());
            ::close(fd);
        }
        EXPECT_TRUE(FRequests.empty());
    }

    // The server still serves.
    FAnswerAtOnce = true;
    auto sent = SendInBackground("/after");
    ASSERT_TRUE(RunUntil([&] { return Ready(sent); }));
    EXPECT_EQ(sent.get().Result, 0);
}

TEST_F(RequestChannelTest, AClientThatVanishesOrAReplyNeverSentCostsNothing)
{
    StartServer();
    const int baseline = OpenDescriptors();

    // Vanishes before the reply: replying later must not raise SIGPIPE.
    const int fd = RawConnect(FSocket);
    RawSend(fd, std::string("/gone\0", 6));
    ASSERT_TRUE(RunUntil([&] { return FRequests.size() == 1; }));
    ::close(fd);
    RunFor(20ms);
    FRequests[0].Reply();

    // A reply dropped unsent closes the connection: the client is told.
    auto sent = SendInBackground("/dropped");
    ASSERT_TRUE(RunUntil([&] { return FRequests.size() == 2; }));
    FRequests.pop_back();
    ASSERT_TRUE(RunUntil([&] { return Ready(sent); }));
    const Outcome outcome = sent.get();
    EXPECT_EQ(outcome.Result, kRequestFailed);
    EXPECT_EQ(outcome.Error, "Vantroo ended the request without an answer.");

    // A reply that outlives the server still answers.
    auto waiting = SendInBackground("/outlives");
    ASSERT_TRUE(RunUntil([&] { return FRequests.size() == 2; }));
    FServer.reset();
    struct stat st;
    EXPECT_NE(::lstat(FSocket.c_str(), &st), 0) << "the socket file goes with the server";
    FRequests.back().Reply();
    ASSERT_TRUE(RunUntil([&] { return Ready(waiting); }));
    EXPECT_EQ(waiting.get().Result, 0);

    FRequests.clear();
    EXPECT_EQ(OpenDescriptors(), baseline - 1) << "only the listening socket has gone";
}

TEST_F(RequestChannelTest, RequestsArrivingDuringANestedEventLoopAreHandedOver)
{
    // As when the first request's dialog is open and a second one comes.
    std::vector<std::string> entered;
    std::vector<RequestServer::Reply> later;
    std::future<Outcome> second;
    FServer = std::make_unique<RequestServer>([&](const std::string& path, RequestServer::Reply reply) {
        entered.push_back(path);
        if (entered.size() == 1) {
            second = SendInBackground("/second");
            RunUntil([&] { return entered.size() == 2; });
            reply();
        } else {
            later.push_back(reply);  // queued until the first command ends
        }
    });
    std::string error;
    ASSERT_TRUE(FServer->Listen(FSocket, &error)) << error;

    auto first = SendInBackground("/first");
    ASSERT_TRUE(RunUntil([&] { return Ready(first); }));
    EXPECT_EQ(entered, (std::vector<std::string>{"/first", "/second"}));
    EXPECT_EQ(first.get().Result, 0);

    ASSERT_EQ(later.size(), 1u);
    EXPECT_FALSE(Ready(second));
    later[0]();
    ASSERT_TRUE(RunUntil([&] { return Ready(second); }));
    EXPECT_EQ(second.get().Result, 0);
}

TEST_F(RequestChannelTest, TwoHundredClientsAtOnceHalfOfThemMalformed)
{
    StartServer();
    FAnswerAtOnce = true;
    RunFor(10ms);
    const int baseline = OpenDescriptors();

    std::vector<int> good, stalled;
    std::set<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        const int fd = RawConnect(FSocket);
        switch (i % 4) {
        case 0:
        case 2: {
            const std::string path = "/folder " + std::to_string(i);
            RawSend(fd, path + '\0');
            expected.insert(path);
            good.push_back(fd);
            break;
        }
        case 1:
            if (i % 8 == 1) {
                RawSend(fd, std::string(kMaxRequestPathBytes + 100, 'o'));
                stalled.push_back(fd);  // the server closes it
            } else {
                RawSend(fd, "/cut sh");
                ::close(fd);
            }
            break;
        case 3:
            stalled.push_back(fd);  // sends nothing
            break;
        }
    }

    std::vector<std::optional<std::string>> answers(good.size());
    ASSERT_TRUE(RunUntil([&] {
        bool all = true;
        for (std::size_t i = 0; i < good.size(); ++i) {
            if (!answers[i])
                answers[i] = RawReceiveAll(good[i]);
            all = all && answers[i].has_value();
        }
        return all;
    })) << "stalled clients must not hold up the others";
    for (const auto& answer : answers)
        EXPECT_EQ(answer, kAnswerZero);
    std::set<std::string> handled;
    for (const Request& request : FRequests)
        handled.insert(request.Path);
    EXPECT_EQ(FRequests.size(), expected.size());
    EXPECT_EQ(handled, expected);

    for (int fd : good)
        ::close(fd);
    for (int fd : stalled)
        ::close(fd);
    FRequests.clear();
    EXPECT_TRUE(RunUntil([&] { return OpenDescriptors() == baseline; }, 5s))
        << OpenDescriptors() << " descriptors open, " << baseline << " before";
}

TEST_F(RequestChannelTest, ControlRequestsGoToTheirHandlerAndCarryItsResult)
{
    StartServer();
    std::vector<std::string> controls;
    FServer->SetControlHandler([&](const std::string& request, RequestServer::ControlReply reply) {
        controls.push_back(request);
        reply(request == HotKeyRequest(49220) ? 0 : request == kShowRequest ? kControlRefused : 7);
    });
    const std::pair<std::string, int> cases[] = {
        {HotKeyRequest(49220), 0}, {kShowRequest, kControlRefused}, {"hotkey 1 2", 7}};
    for (const auto& [request, result] : cases) {
        SCOPED_TRACE(request);
        auto sent = std::async(std::launch::async, [this, request = request] {
            Outcome outcome;
            outcome.Result = SendControlRequestTo(FSocket, request, &outcome.Error);
            return outcome;
        });
        ASSERT_TRUE(RunUntil([&] { return Ready(sent); }));
        EXPECT_EQ(sent.get().Result, result);
    }
    EXPECT_EQ(controls, (std::vector<std::string>{"hotkey 49220", "show", "hotkey 1 2"}));
    EXPECT_TRUE(FRequests.empty()) << "no control request is a folder";

    // A folder that merely contains the mark is still a folder; without a
    // control handler a control request is answered as unknown.
    FAnswerAtOnce = true;
    auto folder = SendInBackground(std::string("/a\x01" "b"));
    ASSERT_TRUE(RunUntil([&] { return Ready(folder); }));
    EXPECT_EQ(folder.get().Result, 0);
    ASSERT_EQ(FRequests.size(), 1u);
    EXPECT_EQ(FRequests[0].Path, "/a\x01" "b");
    FServer->SetControlHandler(nullptr);
    auto unknown = std::async(std::launch::async, [this] {
        return SendControlRequestTo(FSocket, kShowRequest, nullptr);
    });
    ASSERT_TRUE(RunUntil([&] { return unknown.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(unknown.get(), kControlUnknown);
}

TEST_F(RequestChannelTest, AShortcutCommandIsAnsweredWithItsWholeAnswerHoweverLong)
{
    // Without a server: the command line then works on the file.
    std::string answer, error;
    EXPECT_EQ(SendShortcutCommandTo(FSocket, "4:list", &answer, &error), kVantrooNotRunning);

    StartServer();
    std::vector<std::string> commands;
    // Far more than a socket's buffer holds: the answer is sent whole all the same.
    const std::string listing = [] {
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += "Ctrl+Alt+D\t/home/u/folder " + std::to_string(i) + "\n";
        return text;
    }();
    FServer->SetControlHandler([&](const std::string& request, RequestServer::ControlReply reply) {
        const std::optional<std::string> command = ShortcutCommandOfRequest(request);
        commands.push_back(command.value_or("not a command: " + request));
        reply(0, *command == "1:x" ? listing : "answer to " + *command);
    });
    for (const std::string& command : {std::string("1:x"), std::string("5:a\x01:\n ")}) {
        auto sent = std::async(std::launch::async, [this, command] {
            Outcome outcome;
            std::string text;
            outcome.Result = SendShortcutCommandTo(FSocket, command, &text, &outcome.Error);
            outcome.Error += text;
            return outcome;
        });
        ASSERT_TRUE(RunUntil([&] { return Ready(sent); }));
        const Outcome outcome = sent.get();
        EXPECT_EQ(outcome.Result, 0);
        EXPECT_EQ(outcome.Error, command == "1:x" ? listing : "answer to " + command);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"1:x", "5:a\x01:\n "}));

    // A Vantroo that does not know the command says so, and that is no answer.
    FServer->SetControlHandler(nullptr);
    auto old = std::async(std::launch::async, [this] {
        Outcome outcome;
        std::string text;
        outcome.Result = SendShortcutCommandTo(FSocket, "4:list", &text, &outcome.Error);
        return outcome;
    });
    ASSERT_TRUE(RunUntil([&] { return Ready(old); }));
    const Outcome refused = old.get();
    EXPECT_EQ(refused.Result, kRequestFailed);
    EXPECT_EQ(refused.Error, "The running Vantroo does not know this command: end it, or start a newer one.");
}

// A copy that reads nothing meanwhile (stopped with SIGSTOP, or busy) is
// given up after the answer timeout, and the request is not carried out when
// the copy reads again: its client has gone and has told the user so.
TEST_F(RequestChannelTest, ACopyThatDoesNotTakeTheRequestInTimeIsGivenUpAndDoesNotCarryItOut)
{
    StartServer();
    FAnswerAtOnce = true;
    std::vector<std::string> controls;
    FServer->SetControlHandler([&](const std::string& request, RequestServer::ControlReply reply) {
        controls.push_back(request);
        reply(0, "done");
    });
    // The event loop does not run while they wait: nothing is read.
    const auto start = std::chrono::steady_clock::now();
    Outcome folder, command, control;
    std::string text;
    folder.Result = SendNewShortcutRequestTo(FSocket, "/late", &folder.Error, 300ms);
    command.Result = SendShortcutCommandTo(FSocket, "4:list", &text, &command.Error, 300ms);
    control.Result = SendControlRequestTo(FSocket, kShowRequest, &control.Error, 300ms);
    const auto waited = std::chrono::steady_clock::now() - start;
    // A client from before the envelope that gave up the same way.
    const int old = RawConnect(FSocket);
    RawSend(old, std::string("/old and gone\0", 14));
    ::close(old);
    for (const Outcome& outcome : {folder, command, control}) {
        EXPECT_EQ(outcome.Result, kRequestNotTaken);
        EXPECT_EQ(outcome.Error, "The running Vantroo did not answer in time; nothing was changed.");
    }
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 5s);

    RunFor(300ms);
    EXPECT_TRUE(FRequests.empty()) << "a request whose client has gone is not carried out";
    EXPECT_TRUE(controls.empty());

    // Once it reads again it takes requests as before.
    auto sent = SendInBackground("/now");
    ASSERT_TRUE(RunUntil([&] { return Ready(sent); }));
    EXPECT_EQ(sent.get().Result, 0);
    ASSERT_EQ(FRequests.size(), 1u);
    EXPECT_EQ(FRequests[0].Path, "/now");
}

// The limit is for taking the request, not for the dialog it opens.
TEST_F(RequestChannelTest, ATakenRequestWaitsForItsAnswerBeyondTheTimeout)
{
    StartServer();
    auto sent = std::async(std::launch::async, [this] {
        Outcome outcome;
        outcome.Result = SendNewShortcutRequestTo(FSocket, "/slow dialog", &outcome.Error, 200ms);
        return outcome;
    });
    ASSERT_TRUE(RunUntil([&] { return !FRequests.empty(); }));
    RunFor(600ms);
    EXPECT_FALSE(Ready(sent)) << "taken: the client waits for the command's end";
    EXPECT_TRUE(FRequests[0].Reply.ClientWaits());
    FRequests[0].Reply();
    ASSERT_TRUE(RunUntil([&] { return Ready(sent); }));
    const Outcome outcome = sent.get();
    EXPECT_EQ(outcome.Result, 0) << outcome.Error;
}

// A request waiting for the dialog learns that its client has gone.
TEST_F(RequestChannelTest, AReplyTellsWhetherItsClientStillWaits)
{
    StartServer();
    const int fd = RawConnect(FSocket);
    RawSend(fd, std::string("/queued\0", 8));
    ASSERT_TRUE(RunUntil([&] { return FRequests.size() == 1; }));
    EXPECT_TRUE(FRequests[0].Reply.ClientWaits());
    ::shutdown(fd, SHUT_WR);  // an old client that ends its sending side still waits
    RunFor(20ms);
    EXPECT_TRUE(FRequests[0].Reply.ClientWaits());
    ::close(fd);
    EXPECT_TRUE(RunUntil([&] { return !FRequests[0].Reply.ClientWaits(); }));
    FRequests[0].Reply();  // costs nothing
}

// A copy from before the "taken?" envelope answers it as unknown; the client
// then sends the request as that copy knows it.
TEST_F(RequestChannelTest, ACopyFromBeforeTheEnvelopeGetsTheRequestAlone)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", FSocket.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    auto oldCopy = std::async(std::launch::async, [listener] {
        std::vector<std::string> requests;
        for (int i = 0; i < 2; ++i) {
            const int fd = ::accept(listener, nullptr, nullptr);
            std::string request;
            char c;
            while (::recv(fd, &c, 1, 0) == 1 && c != '\0')
                request += c;
            requests.push_back(request);
            // The old server's answers: unknown control request, then 0.
            const unsigned char answer[4] = {request[0] == kControlRequestMark ? (unsigned char)kControlUnknown
                                                                                : (unsigned char)0, 0, 0, 0};
            ::send(fd, answer, 4, MSG_NOSIGNAL);
            ::close(fd);
        }
        return requests;
    });
    std::string error;
    EXPECT_EQ(SendNewShortcutRequestTo(FSocket, "/for the old one", &error, 2s), 0) << error;
    EXPECT_EQ(oldCopy.get(),
              (std::vector<std::string>{std::string("\x01taken? ") + "/for the old one", "/for the old one"}));
    ::close(listener);
}

TEST(HotKeyRequestTest, OnlyAPlainDecimalCodeFromOneTo65535)
{
    EXPECT_EQ(HotKeyRequestCode("hotkey 49220"), 49220);
    EXPECT_EQ(HotKeyRequestCode(HotKeyRequest(65535)), 65535);
    for (const char* bad : {"hotkey 0", "hotkey 65536", "hotkey -1", "hotkey +5", "hotkey 12a", "hotkey ",
                            "hotkey  5", "hotkey 5 ", "hotkey 0049220", "Hotkey 5", "show"})
        EXPECT_EQ(HotKeyRequestCode(bad), std::nullopt) << bad;
}

TEST_F(RequestChannelTest, AClientOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    // Open the folder and socket to everyone, so that only the peer check
    // stands in the way.
    ASSERT_EQ(::chmod(FDir.c_str(), 0755), 0);
    StartServer();
    ASSERT_EQ(::chmod(FSocket.c_str(), 0666), 0);
    FAnswerAtOnce = true;

    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        std::string error;
        const int result = SendNewShortcutRequestTo(FSocket, "/intruder", &error);
        ::_exit(result == kRequestFailed && error == "Vantroo ended the request without an answer." ? 0 : 1);
    }
    int status = -1;
    bool reaped = false;
    ASSERT_TRUE(RunUntil([&] {
        reaped = reaped || ::waitpid(child, &status, WNOHANG) == child;
        return reaped;
    }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(FRequests.empty());

    auto sent = SendInBackground("/owner");
    ASSERT_TRUE(RunUntil([&] { return Ready(sent); }));
    EXPECT_EQ(sent.get().Result, 0) << "the owner is still served";
}

TEST(AbsoluteFolderPathTest, MakesRelativePathsAbsoluteWithoutResolvingLinks)
{
    char pattern[] = "/tmp/vantroo-path-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string real = dir + "/real", link = dir + "/link";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);

    const int oldCwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const char* oldPwd = std::getenv("PWD");
    const std::string savedPwd = oldPwd ? oldPwd : "";
    ASSERT_EQ(::chdir(link.c_str()), 0);

    struct Case {
        std::string pwd;
        const char* folder;
        std::string expected;
    } const cases[] = {
        {link, "sub dir", link + "/sub dir"},
        {link, ".", link},
        {link, "././/a", link + "/a"},
        {link, "../x", link + "/../x"},
        {link, "/abs/./path", "/abs/./path"},
        {link, "", ""},
        {"/", "sub", real + "/sub"},               // $PWD names another folder
        {link + "/../link", "sub", real + "/sub"},  // not a clean path
    };
    for (const Case& c : cases) {
        ::setenv("PWD", c.pwd.c_str(), 1);
        std::string error;
        EXPECT_EQ(AbsoluteFolderPath(c.folder, &error), c.expected)
            << "PWD=" << c.pwd << " folder=" << c.folder << " " << error;
    }

    ASSERT_EQ(::fchdir(oldCwd), 0);
    ::close(oldCwd);
    if (oldPwd)
        ::setenv("PWD", savedPwd.c_str(), 1);
    else
        ::unsetenv("PWD");
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace vantroo
