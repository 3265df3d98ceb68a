#pragma once
// One connection to sway's IPC socket ($SWAYSOCK): i3-ipc framing, "i3-ipc",
// the payload's length and the message type (native byte order), then the
// payload.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantroo {

class SwayIpc {
public:
    enum Type : std::uint32_t {
        RunCommand = 0,
        Subscribe = 2,
        GetConfig = 9,
        WorkspaceEvent = 0x80000000u,
        ShutdownEvent = 0x80000006u,
        BindingEvent = 0x80000005u,
    };
    struct Message {
        std::uint32_t Type = 0;
        std::string Payload;
    };

    // Connects to the socket at path, whose other end must be a process of
    // this user: a socket of anyone else's could feed Vantroo presses. Null
    // with *error when it cannot.
    static std::unique_ptr<SwayIpc> Connect(const std::string& path, std::string* error);
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    int Descriptor() const { return FFd; }
    // The process at the other end (sway), 0 when unknown.
    int PeerPid() const { return FPeerPid; }

    // Sends one message and waits (at most timeoutMs) for its reply. Only
    // for a connection that has subscribed to nothing.
    bool Request(std::uint32_t type, const std::string& payload, std::string* reply, std::string* error,
                 int timeoutMs);
    bool Send(std::uint32_t type, const std::string& payload);

    // Reads what has arrived without waiting; whole messages go to *messages.
    // false once the connection is closed or broken.
    bool ReadAvailable(std::vector<Message>* messages);

private:
    explicit SwayIpc(int fd, int peerPid) : FFd(fd), FPeerPid(peerPid) {}
    bool TakeMessage(Message* message);

    int FFd;
    int FPeerPid;
    std::string FBuffer;
    int FRepliesOwed = 0;  // to requests that timed out
};

}  // namespace vantroo
