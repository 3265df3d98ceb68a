#include "platform/linux/RequestClient.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/RequestServer.h"
#include "platform/linux/RuntimeDir.h"

namespace vantroo {

namespace {

const char* const kNoAnswer = "Vantroo ended the request without an answer.";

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

// Sends one request block and waits for its four-byte answer; with text,
// reads what follows it up to the end of the connection into *text.
int Exchange(const std::string& socketPath, const std::string& block, std::string* error,
             std::string* text = nullptr)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path)
        return Fail(error, "The request socket path is too long: " + socketPath);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.Fd() < 0)
        return Fail(error, std::string("Cannot reach Vantroo: ") + std::strerror(errno) + ".");
    int result;
    do {
        result = ::connect(socket.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (errno == ENOENT || errno == ECONNREFUSED)
            return Fail(error, "Vantroo is not running.", kVantrooNotRunning);
        return Fail(error, std::string("Cannot reach Vantroo: ") + std::strerror(errno) + ".");
    }

    // The block and its zero byte; a Vantroo that has gone meanwhile gives
    // EPIPE, not a signal.
    const std::string request = block + '\0';
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t count = ::send(socket.Fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE || errno == ECONNRESET)
                return Fail(error, kNoAnswer);
            return Fail(error, std::string("Cannot send the request to Vantroo: ") + std::strerror(errno) + ".");
        }
        sent += std::size_t(count);
    }

    unsigned char answer[4];
    for (std::size_t received = 0; received < sizeof answer;) {
        const ssize_t count = ::recv(socket.Fd(), answer + received, sizeof answer - received, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return Fail(error, kNoAnswer);
        received += std::size_t(count);
    }
    const std::uint32_t value = std::uint32_t(answer[0]) | std::uint32_t(answer[1]) << 8
                                | std::uint32_t(answer[2]) << 16 | std::uint32_t(answer[3]) << 24;
    for (char buffer[4096]; text;) {
        const ssize_t count = ::recv(socket.Fd(), buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return Fail(error, kNoAnswer);
        if (count == 0)
            break;
        text->append(buffer, std::size_t(count));
        if (text->size() > kMaxAnswerTextBytes)
            return Fail(error, kNoAnswer);
    }
    return int(std::int32_t(value));
}

}  // namespace

int SendNewShortcutRequestTo(const std::string& socketPath, const std::string& folder,
                             std::string* error)
{
    std::string problem;
    const std::string path = AbsoluteFolderPath(folder, &problem);
    if (path.empty() && !folder.empty())
        return Fail(error, problem);
    if (path.find('\0') != std::string::npos)
        return Fail(error, "The folder path contains a zero byte.");
    if (path.size() > kMaxRequestPathBytes)
        return Fail(error, "The folder path is too long.");
    return Exchange(socketPath, path, error);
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
                          std::string* error)
{
    const std::string request = kControlRequestMark + ShortcutCommandRequest(block);
    if (request.find('\0') != std::string::npos || request.size() > kMaxRequestPathBytes)
        return Fail(error, "The command is too long.");
    answer->clear();
    const int result = Exchange(socketPath, request, error, answer);
    if (result == kControlUnknown)
        return Fail(error, "The running Vantroo does not know this command: end it, or start a newer one.");
    if (result != 0 && result != kVantrooNotRunning && result != kRequestFailed)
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
    if (result == kRequestFailed)
        std::fprintf(stderr, "vantroo: %s\n", error.c_str());
    else
        std::fprintf(stderr, "vantroo: the running Vantroo has no hot key with the code %u.\n", unsigned(*code));
    return 1;
}

int SendControlRequestTo(const std::string& socketPath, const std::string& request, std::string* error)
{
    if (request.find('\0') != std::string::npos || request.size() >= kMaxRequestPathBytes)
        return Fail(error, "Not a request.");
    // Whether Vantroo runs at all matters only to the New dialog's requests.
    const int result = Exchange(socketPath, kControlRequestMark + request, error);
    return result == kVantrooNotRunning ? kRequestFailed : result;
}

}  // namespace vantroo
