// The i3-ipc framing against a server of the test's own on a Unix socket:
// replies split across reads, events among replies, a late reply after a
// request given up on, and a peer that does not speak it.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/sway/SwayIpc.h"

namespace vantroo {
namespace {

std::string Frame(std::uint32_t type, const std::string& payload)
{
    std::string frame = "i3-ipc";
    const std::uint32_t length = std::uint32_t(payload.size());
    frame.append(reinterpret_cast<const char*>(&length), 4);
    frame.append(reinterpret_cast<const char*>(&type), 4);
    return frame + payload;
}

// Listens on a fresh socket; serve runs on its own thread with the accepted
// connection.
class Server {
public:
    explicit Server(std::function<void(int fd)> serve)
    {
        Path = "/tmp/vantroo-ipc-test-" + std::to_string(::getpid()) + ".sock";
        ::unlink(Path.c_str());
        FListener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, Path.c_str());
        ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(FListener, 1);
        FThread = std::thread([this, serve] {
            const int fd = ::accept(FListener, nullptr, nullptr);
            serve(fd);
            ::close(fd);
        });
    }
    ~Server()
    {
        FThread.join();
        ::close(FListener);
        ::unlink(Path.c_str());
    }
    std::string Path;

private:
    int FListener;
    std::thread FThread;
};

// Reads one request's frame (header and payload) from fd.
std::string ReadRequest(int fd)
{
    char header[14];
    if (::recv(fd, header, sizeof(header), MSG_WAITALL) != ssize_t(sizeof(header)))
        return {};
    std::uint32_t length = 0;
    std::memcpy(&length, header + 6, 4);
    std::string payload(length, '\0');
    if (length > 0)
        ::recv(fd, payload.data(), length, MSG_WAITALL);
    return payload;
}

void Send(int fd, const std::string& bytes)
{
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

TEST(SwayIpc, RepliesWholeFromPiecesWithEventsAmongThem)
{
    Server server([](int fd) {
        ReadRequest(fd);
        const std::string reply = Frame(0, R"([{"success":true}])");
        Send(fd, Frame(0x80000005u, "{}") + reply.substr(0, 9));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Send(fd, reply.substr(9));
    });
    std::string error, reply;
    auto ipc = SwayIpc::Connect(server.Path, &error);
    ASSERT_TRUE(ipc) << error;
    EXPECT_EQ(ipc->PeerPid(), ::getpid());
    ASSERT_TRUE(ipc->Request(SwayIpc::RunCommand, "nop", &reply, &error, 5000)) << error;
    EXPECT_EQ(reply, R"([{"success":true}])");
}

TEST(SwayIpc, ALateReplyIsNotTakenForTheNextOne)
{
    Server server([](int fd) {
        ReadRequest(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Send(fd, Frame(0, "late"));
        ReadRequest(fd);
        Send(fd, Frame(0, "fresh"));
    });
    std::string error, reply;
    auto ipc = SwayIpc::Connect(server.Path, &error);
    ASSERT_TRUE(ipc) << error;
    EXPECT_FALSE(ipc->Request(SwayIpc::RunCommand, "first", &reply, &error, 100));
    EXPECT_EQ(error, "sway did not answer");
    ASSERT_TRUE(ipc->Request(SwayIpc::RunCommand, "second", &reply, &error, 5000)) << error;
    EXPECT_EQ(reply, "fresh");
}

TEST(SwayIpc, APeerThatDoesNotSpeakItOrGoesIsAClosedConnection)
{
    for (const std::string& answer : {std::string("HTTP/1.1 400 Bad Request\r\n\r\n"), std::string()}) {
        Server server([answer](int fd) {
            ReadRequest(fd);
            Send(fd, answer);
        });
        std::string error, reply;
        auto ipc = SwayIpc::Connect(server.Path, &error);
        ASSERT_TRUE(ipc) << error;
        EXPECT_FALSE(ipc->Request(SwayIpc::GetConfig, "", &reply, &error, 5000));
        EXPECT_EQ(error, "sway's connection is closed");
    }
}

TEST(SwayIpc, NoSocketIsAnError)
{
    std::string error;
    EXPECT_FALSE(SwayIpc::Connect("/nonexistent/sway-ipc.sock", &error));
    EXPECT_NE(error.find("/nonexistent/sway-ipc.sock"), std::string::npos);
}

}  // namespace
}  // namespace vantroo
