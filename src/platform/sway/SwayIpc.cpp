#include "platform/sway/SwayIpc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace vantroo {

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr std::size_t kMagicSize = 6;
constexpr std::size_t kHeaderSize = kMagicSize + 8;
// Far above any reply or event sway sends (a whole configuration included).
constexpr std::uint32_t kMaxPayload = 16u << 20;

}  // namespace

std::unique_ptr<SwayIpc> SwayIpc::Connect(const std::string& path, std::string* error)
{
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        *error = "no usable sway socket path";
        return nullptr;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return nullptr;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        *error = "cannot connect to sway's socket " + path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        *error = "sway's socket " + path + " belongs to another user";
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SwayIpc>(new SwayIpc(fd, peer.pid));
}

SwayIpc::~SwayIpc()
{
    ::close(FFd);
}

bool SwayIpc::Send(std::uint32_t type, const std::string& payload)
{
    std::string frame(kMagic, kMagicSize);
    const std::uint32_t length = std::uint32_t(payload.size());
    frame.append(reinterpret_cast<const char*>(&length), 4);
    frame.append(reinterpret_cast<const char*>(&type), 4);
    frame += payload;
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(FFd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{FFd, POLLOUT, 0};
            if (::poll(&writable, 1, 1000) <= 0)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return true;
}

bool SwayIpc::TakeMessage(Message* message)
{
    if (FBuffer.size() < kHeaderSize)
        return false;
    std::uint32_t length = 0;
    std::memcpy(&length, FBuffer.data() + kMagicSize, 4);
    if (FBuffer.size() < kHeaderSize + length)
        return false;
    std::memcpy(&message->Type, FBuffer.data() + kMagicSize + 4, 4);
    message->Payload = FBuffer.substr(kHeaderSize, length);
    FBuffer.erase(0, kHeaderSize + length);
    return true;
}

bool SwayIpc::ReadAvailable(std::vector<Message>* messages)
{
    bool open = true;
    for (;;) {
        char chunk[4096];
        const ssize_t n = ::recv(FFd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            open = false;  // what came before the end still counts
            break;
        }
        FBuffer.append(chunk, std::size_t(n));
    }
    for (;;) {
        if (FBuffer.size() >= kHeaderSize) {
            std::uint32_t length = 0;
            std::memcpy(&length, FBuffer.data() + kMagicSize, 4);
            // Not sway speaking: nothing more of it can be trusted.
            if (FBuffer.compare(0, kMagicSize, kMagic) != 0 || length > kMaxPayload)
                return false;
        }
        Message message;
        if (!TakeMessage(&message))
            return open;
        messages->push_back(std::move(message));
    }
}

bool SwayIpc::Request(std::uint32_t type, const std::string& payload, std::string* reply, std::string* error,
                      int timeoutMs)
{
    if (!Send(type, payload)) {
        *error = "sway's connection is closed";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<Message> messages;
    for (;;) {
        // A reply that came just before the end still counts.
        const bool open = ReadAvailable(&messages);
        for (std::size_t i = 0; i < messages.size(); ++i) {
            if (messages[i].Type & 0x80000000u)
                continue;  // an event
            // sway answers in order: the late answers of requests given up
            // on come first.
            if (FRepliesOwed > 0) {
                --FRepliesOwed;
                continue;
            }
            *reply = std::move(messages[i].Payload);
            return true;
        }
        messages.clear();
        if (!open) {
            *error = "sway's connection is closed";
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            ++FRepliesOwed;
            *error = "sway did not answer";
            return false;
        }
        pollfd readable{FFd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(left));
        if (ready < 0 && errno != EINTR) {
            *error = std::string("poll: ") + std::strerror(errno);
            return false;
        }
    }
}

}  // namespace vantroo
