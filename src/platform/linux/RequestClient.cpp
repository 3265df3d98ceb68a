#include "platform/linux/RequestClient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/RequestServer.h"
#include "platform/linux/RuntimeDir.h"

namespace vantroo {

namespace {

const char* const kNoAnswer = "Vantroo ended the request without an answer.";
// The light client's own words; the command line tells core/Texts.h's kNoAnswerInTime.
const char* const kNoAnswerInTimeText = "The running Vantroo did not answer in time; nothing was changed.";

int Fail(std::string* error, const std::string& message, int result = kRequestFailed)
{
    if (error)
        *error = message;
    return result;
}

// $PWD keeps the symbolic links the user went through; it counts only when
// it is absolute, free of "." and ".." parts, and names the current directory.
std::string LogicalCurrentDirectory()
{
    const char* pwd = std::getenv("PWD");
    if (pwd && pwd[0] == '/') {
        const std::string path = pwd;
        const std::string padded = path + "/";
        struct stat logical, physical;
        if (padded.find("/./") == std::string::npos && padded.find("/../") == std::string::npos
            && ::stat(pwd, &logical) == 0 && ::stat(".", &physical) == 0
            && logical.st_dev == physical.st_dev && logical.st_ino == physical.st_ino)
            return path;
    }
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string();
}

class Socket {
public:
    explicit Socket(int fd) : FFd(fd) {}
    ~Socket()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

}  // namespace

std::string AbsoluteFolderPath(const std::string& folder, std::string* error)
{
    if (folder.empty() || folder[0] == '/')
        return folder;
    std::string base = LogicalCurrentDirectory();
    if (base.empty()) {
        if (error)
            *error = std::string("Cannot tell the current folder: ") + std::strerror(errno) + ".";
        return std::string();
    }
    std::string relative = folder;
    for (;;) {
        if (relative == ".") {
            relative.clear();
        } else if (relative.compare(0, 2, "./") == 0) {
            relative.erase(0, 2);
            while (!relative.empty() && relative[0] == '/')
                relative.erase(0, 1);
            continue;
        }
        break;
    }
    if (relative.empty())
        return base;
    if (base.back() != '/')
        base += '/';
    return base + relative;
}

int SendNewShortcutRequest(const std::string& folder, std::string* error)
{
    std::string problem;
    const std::string dir = PrivateRuntimeDir(&problem);
    if (dir.empty())
        return Fail(error, problem);
    return SendNewShortcutRequestTo(RequestSocketPath(dir), folder, error);
}

namespace {

// A longer answer text is no answer of Vantroo's.
constexpr std::size_t kMaxAnswerTextBytes = 64 * 1024 * 1024;

using Clock = std::chrono::steady_clock;

// Waits until fd is ready for events or the deadline has passed (none: no
// limit); false at the deadline.
bool WaitReady(int fd, short events, std::optional<Clock::time_point> deadline)
{
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            timeout = int(std::max<long long>(0, left));
        }
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, timeout);
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return true;  // the call that follows reports the error
    }
}

// Reads the four-byte result; nullopt with the result to answer in *failure.
std::optional<std::int32_t> ReceiveResult(int fd, std::optional<Clock::time_point> deadline, std::string* error,
                                          int* failure)
{
    unsigned char answer[4];
    for (std::size_t received = 0; received < sizeof answer;) {
        if (!WaitReady(fd, POLLIN, deadline)) {
            *failure = Fail(error, kNoAnswerInTimeText, kRequestNotTaken);
            return std::nullopt;
        }
        const ssize_t count = ::recv(fd, answer + received, sizeof answer - received, 0);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0) {
            *failure = Fail(error, kNoAnswer);
            return std::nullopt;
        }
        received += std::size_t(count);
    }
    return std::int32_t(std::uint32_t(answer[0]) | std::uint32_t(answer[1]) << 8 | std::uint32_t(answer[2]) << 16 |
                        std::uint32_t(answer[3]) << 24);
}

// Sends one request block and waits for its four-byte answer; with text,
// reads what follows it up to the end of the connection into *text. With a
// deadline, the request goes in the "taken?" envelope and the copy has until
// then to take it; the answer that follows has no limit.
int Exchange(const std::string& socketPath, const std::string& block, std::string* error, std::string* text,
             std::optional<Clock::time_point> deadline)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path)
        return Fail(error, "The request socket path is too long: " + socketPath);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    // Not blocking: a copy that does not read fills the listening queue, and
    // connect would wait for it.
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.Fd() < 0)
        return Fail(error, std::string("Cannot reach Vantroo: ") + std::strerror(errno) + ".");
    for (;;) {
        if (::connect(socket.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == ENOENT || errno == ECONNREFUSED)
            return Fail(error, "Vantroo is not running.", kVantrooNotRunning);
        if (errno != EAGAIN)
            return Fail(error, std::string("Cannot reach Vantroo: ") + std::strerror(errno) + ".");
        // Its queue is full: look again shortly.
        if (deadline && Clock::now() >= *deadline)
            return Fail(error, kNoAnswerInTimeText, kRequestNotTaken);
        ::poll(nullptr, 0, 20);
    }

    // The block and its zero byte; a Vantroo that has gone meanwhile gives
    // EPIPE, not a signal.
    const std::string request =
        (deadline ? kControlRequestMark + std::string(kTakenRequestPrefix) : std::string()) + block + '\0';
    for (std::size_t sent = 0; sent < request.size();) {
        if (!WaitReady(socket.Fd(), POLLOUT, deadline))
            return Fail(error, kNoAnswerInTimeText, kRequestNotTaken);
        const ssize_t count = ::send(socket.Fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            if (errno == EPIPE || errno == ECONNRESET)
                return Fail(error, kNoAnswer);
            return Fail(error, std::string("Cannot send the request to Vantroo: ") + std::strerror(errno) + ".");
        }
        sent += std::size_t(count);
    }

    int failure = kRequestFailed;
    std::optional<std::int32_t> value = ReceiveResult(socket.Fd(), deadline, error, &failure);
    if (!value)
        return failure;
    if (deadline) {
        // A copy from before the envelope: it answered at once, so it takes
        // requests; it gets the request alone.
        if (*value == kControlUnknown)
            return Exchange(socketPath, block, error, text, std::nullopt);
        if (*value != kRequestTaken)
            return Fail(error, kNoAnswer);
        value = ReceiveResult(socket.Fd(), std::nullopt, error, &failure);
        if (!value)
            return failure;
    }
    for (char buffer[4096]; text;) {
        if (!WaitReady(socket.Fd(), POLLIN, std::nullopt))
            return Fail(error, kNoAnswer);
        const ssize_t count = ::recv(socket.Fd(), buffer, sizeof buffer, 0);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count < 0)
            return Fail(error, kNoAnswer);
        if (count == 0)
            break;
        text->append(buffer, std::size_t(count));
        if (text->size() > kMaxAnswerTextBytes)
            return Fail(error, kNoAnswer);
    }
    return int(*value);
}

std::optional<Clock::time_point> DeadlineIn(std::chrono::milliseconds answerTimeout)
{
    return Clock::now() + answerTimeout;
}

}  // namespace

int SendNewShortcutRequestTo(const std::string& socketPath, const std::string& folder, std::string* error,
                             std::chrono::milliseconds answerTimeout)
{
    std::string problem;
    const std::string path = AbsoluteFolderPath(folder, &problem);
    if (path.empty() && !folder.empty())
        return Fail(error, problem);
    if (path.find('\0') != std::string::npos)
        return Fail(error, "The folder path contains a zero byte.");
    if (path.size() > kMaxRequestPathBytes)
        return Fail(error, "The folder path is too long.");
    return Exchange(socketPath, path, error, nullptr, DeadlineIn(answerTimeout));
}

int SendControlRequest(const std::string& request, std::string* error)
{
    std::string problem;
    const std::string dir = PrivateRuntimeDir(&problem);
    if (dir.empty())
        return Fail(error, problem);
    return SendControlRequestTo(RequestSocketPath(dir), request, error);
}

int SendShortcutCommand(const std::string& block, std::string* answer, std::string* error)
{
    std::string problem;
    const std::string dir = PrivateRuntimeDir(&problem);
    if (dir.empty())
        return Fail(error, problem);
    return SendShortcutCommandTo(RequestSocketPath(dir), block, answer, error);
}

int SendShortcutCommandTo(const std::string& socketPath, const std::string& block, std::string* answer,
                          std::string* error, std::chrono::milliseconds answerTimeout)
{
    const std::string request = kControlRequestMark + ShortcutCommandRequest(block);
    if (request.find('\0') != std::string::npos || request.size() > kMaxRequestPathBytes)
        return Fail(error, "The command is too long.");
    answer->clear();
    const int result = Exchange(socketPath, request, error, answer, DeadlineIn(answerTimeout));
    if (result == kControlUnknown)
        return Fail(error, "The running Vantroo does not know this command: end it, or start a newer one.");
    if (result != 0 && result != kVantrooNotRunning && result != kRequestFailed && result != kRequestNotTaken)
        return Fail(error, kNoAnswer);
    return result;
}

int RunHotKeyClient(int argc, char** args)
{
    const auto code = argc == 1 ? ParseShortcutCode(args[0]) : std::nullopt;
    if (!code) {
        std::fputs("vantroo: --hotkey needs one shortcut code (a number from 1 to 65535).\n", stderr);
        return 2;
    }
    std::string error;
    const int result = SendControlRequest(HotKeyRequest(*code), &error);
    if (result == 0)
        return 0;
    if (result == kRequestFailed || result == kRequestNotTaken)
        std::fprintf(stderr, "vantroo: %s\n", error.c_str());
    else
        std::fprintf(stderr, "vantroo: the running Vantroo has no hot key with the code %u.\n", unsigned(*code));
    return 1;
}

int SendControlRequestTo(const std::string& socketPath, const std::string& request, std::string* error,
                         std::chrono::milliseconds answerTimeout)
{
    if (request.find('\0') != std::string::npos || request.size() >= kMaxRequestPathBytes)
        return Fail(error, "Not a request.");
    // Whether Vantroo runs at all matters only to the New dialog's requests.
    const int result = Exchange(socketPath, kControlRequestMark + request, error, nullptr, DeadlineIn(answerTimeout));
    return result == kVantrooNotRunning ? kRequestFailed : result;
}

}  // namespace vantroo
