#include "platform/linux/RequestServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantroo {

namespace {

// Connections still sending are few in practice; the cap bounds the memory a
// flood of connections can take (each buffers at most one request). Further
// connections wait in the kernel's backlog until a place is free.
constexpr std::size_t kMaxSendingClients = 64;
// What a "taken?" envelope adds to a request.
constexpr std::size_t kMaxEnvelopeBytes = 1 + kTakenRequestPrefix.size();

// The answer side of one handed-over request, shared by the copies of its
// reply function.
class PendingReply {
public:
    explicit PendingReply(int fd) : FFd(fd) {}
    ~PendingReply() { Close(); }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void Send(int result = 0, const std::string& text = {})
    {
        if (FFd < 0)
            return;
        SendResult(result);
        if (!text.empty())
            SendText(text);
        Close();
    }

    // Tells the client its request is taken, before it is carried out; false
    // (and the connection closed) when the client has gone.
    bool Take()
    {
        if (FFd < 0 || !SendResult(kRequestTaken)) {
            Close();
            return false;
        }
        return true;
    }

    bool ClientWaits() const { return FFd >= 0 && !PeerHungUp(FFd); }

    // True when the peer has closed its whole socket, not only its sending side.
    static bool PeerHungUp(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
    }

private:
    // The result, little-endian. At most two of them go before the client
    // reads, so four bytes never block; a client that has gone costs an
    // EPIPE, no signal.
    bool SendResult(int result)
    {
        const auto value = static_cast<std::uint32_t>(result);
        const unsigned char answer[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                         static_cast<unsigned char>(value >> 16),
                                         static_cast<unsigned char>(value >> 24)};
        ssize_t sent;
        while ((sent = ::send(FFd, answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT)) < 0 && errno == EINTR) {
        }
        return sent == ssize_t(sizeof answer);
    }

private:
    // Text may be more than the socket's buffer holds: it is sent blocking,
    // but a client that stops reading holds Vantroo up a moment at most.
    void SendText(const std::string& text)
    {
        const int flags = ::fcntl(FFd, F_GETFL);
        const timeval limit{2, 0};
        if (flags < 0 || ::fcntl(FFd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
            ::setsockopt(FFd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
            return;
        for (std::size_t sent = 0; sent < text.size();) {
            const ssize_t count = ::send(FFd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return;
            sent += std::size_t(count);
        }
    }

    void Close()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }

    int FFd;
};

}  // namespace

// A connection still sending its request. Its notifier and timer are its
// children, so that one deleteLater disposes of all three even while one of
// them is emitting.
struct RequestServer::Client : QObject {
    int Fd = -1;
    QSocketNotifier* Notifier = nullptr;
    QTimer* Deadline = nullptr;
    std::string Data;
};

RequestServer::RequestServer(Handler handler) : FHandler(std::move(handler)) {}

RequestServer::~RequestServer()
{
    // No client here is emitting: a handed-over one has already left the map.
    for (auto& [fd, client] : FClients) {
        ::close(fd);
        delete client;
    }
    FClients.clear();
    FListenNotifier.reset();
    if (FListenFd >= 0) {
        ::close(FListenFd);
        // Only remove the socket when it is still ours.
        struct stat st;
        if (::lstat(FSocketPath.c_str(), &st) == 0 && st.st_dev == FSocketDevice
            && st.st_ino == FSocketInode)
            ::unlink(FSocketPath.c_str());
    }
}

bool RequestServer::Listen(const std::string& socketPath, std::string* error)
{
    auto fail = [&](const std::string& message) {
        if (error)
            *error = message;
        return false;
    };
    if (FListenFd >= 0)
        return fail("The request channel is already open.");

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.empty())
        return fail("No path for the request socket.");
    if (socketPath.size() >= sizeof address.sun_path)
        return fail("The request socket path is too long: " + socketPath);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(std::string("Cannot create the request socket: ") + std::strerror(errno) + ".");
    auto failClosing = [&](const std::string& what) {
        const int cause = errno;
        ::close(fd);
        return fail(what + " " + socketPath + ": " + std::strerror(cause) + ".");
    };

    // The caller holds the instance lock, so nothing else listens here: a
    // file left at the path belongs to a copy that has ended.
    struct stat st;
    if (::lstat(socketPath.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return failClosing("Cannot replace");
        }
        if (::unlink(socketPath.c_str()) != 0)
            return failClosing("Cannot remove the old request socket");
    }
    // Linux gives the socket file the mode of the socket's inode: set it
    // before bind, so the file is never more open than 0600.
    ::fchmod(fd, 0600);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return failClosing("Cannot create the request socket");
    if (::listen(fd, SOMAXCONN) != 0 || ::lstat(socketPath.c_str(), &st) != 0) {
        const int cause = errno;
        ::unlink(socketPath.c_str());
        errno = cause;
        return failClosing("Cannot listen on");
    }

    FListenFd = fd;
    FSocketPath = socketPath;
    FSocketDevice = st.st_dev;
    FSocketInode = st.st_ino;
    FListenNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(FListenNotifier.get(), &QSocketNotifier::activated, FListenNotifier.get(),
                     [this] { AcceptClients(); });
    return true;
}

void RequestServer::PauseAccepting(std::chrono::milliseconds retryAfter)
{
    FListenNotifier->setEnabled(false);
    if (retryAfter.count() > 0) {
        QSocketNotifier* notifier = FListenNotifier.get();
        QTimer::singleShot(retryAfter, notifier, [notifier] { notifier->setEnabled(true); });
    }
}

void RequestServer::AcceptClients()
{
    for (;;) {
        if (FClients.size() >= kMaxSendingClients) {
            PauseAccepting(std::chrono::milliseconds(0));  // DropClient resumes
            return;
        }
        const int fd = ::accept4(FListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors or memory: the listener would report the
            // waiting connection again at once, so look again a little later.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseAccepting(std::chrono::milliseconds(200));
            return;
        }

        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer
            || peer.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }

        auto* client = new Client;
        client->Fd = fd;
        client->Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, client);
        client->Deadline = new QTimer(client);
        client->Deadline->setSingleShot(true);
        // The deadline runs from the connection, not from the last byte, so a
        // client dribbling a byte at a time cannot stay for ever.
        QObject::connect(client->Notifier, &QSocketNotifier::activated, client,
                         [this, client] { ReadClient(client); });
        QObject::connect(client->Deadline, &QTimer::timeout, client,
                         [this, client] { DropClient(client); });
        client->Deadline->start(FClientTimeout);
        FClients.emplace(fd, client);
    }
}

void RequestServer::ReadClient(Client* client)
{
    char buffer[4096];
    for (;;) {
        const std::size_t room = kMaxRequestPathBytes + 1 + kMaxEnvelopeBytes - client->Data.size();
        const ssize_t count = ::recv(client->Fd, buffer, std::min(sizeof buffer, room), 0);
        if (count >= 0) {
            client->Data.append(buffer, std::size_t(count));
            RequestBlock block = ParseRequestBlock(client->Data, count == 0);
            if (block.Status == RequestBlock::State::Incomplete)
                continue;
            // At the end of sending, the block is a request only if the client
            // still waits for the answer; one that hung up mid-request has gone.
            if (block.Status == RequestBlock::State::Invalid
                || (count == 0 && PendingReply::PeerHungUp(client->Fd)))
                DropClient(client);
            else
                HandOver(client, std::move(block.Path));
            return;  // the handler may have destroyed the server
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            DropClient(client);
        return;
    }
}

int RequestServer::TakeClient(Client* client)
{
    const auto found = FClients.find(client->Fd);
    if (found == FClients.end() || found->second != client)
        return -1;
    FClients.erase(found);
    const int fd = client->Fd;
    client->Fd = -1;
    client->Notifier->setEnabled(false);
    client->Deadline->stop();
    QObject::disconnect(client->Notifier, nullptr, nullptr, nullptr);
    QObject::disconnect(client->Deadline, nullptr, nullptr, nullptr);
    client->deleteLater();
    if (FListenNotifier && FClients.size() < kMaxSendingClients)
        FListenNotifier->setEnabled(true);
    return fd;
}

void RequestServer::DropClient(Client* client)
{
    const int fd = TakeClient(client);
    if (fd >= 0)
        ::close(fd);
}

void RequestServer::HandOver(Client* client, std::string path)
{
    const int fd = TakeClient(client);
    if (fd < 0)
        return;
    // The descriptor now belongs to the reply.
    auto pending = std::make_shared<PendingReply>(fd);
    // A client that gave up while this copy could not read (stopped, or busy
    // for longer than the client waits) has told the user that nothing was
    // done: so nothing is.
    if (!pending->ClientWaits())
        return;
    if (path.size() > 1 && path[0] == kControlRequestMark) {
        if (std::optional<std::string> inner = RequestInEnvelope(std::string_view(path).substr(1))) {
            if (!pending->Take())
                return;
            path = std::move(*inner);
        }
    }

    // The handler may run a nested event loop, during which this server may
    // serve other clients or be destroyed: nothing of it is touched afterwards.
    if (!path.empty() && path[0] == kControlRequestMark) {
        ControlHandler control = FControlHandler;
        if (!control) {
            pending->Send(kControlUnknown);
            return;
        }
        control(path.substr(1),
                ControlReply([pending](int result, const std::string& text) { pending->Send(result, text); }));
        return;
    }
    Handler handler = FHandler;
    handler(path, Reply([pending] { pending->Send(); }, [pending] { return pending->ClientWaits(); }));
}

}  // namespace vantroo
