#pragma once
// The request channel: another program (the file-manager actions, through
// `vantroo --new-shortcut FOLDER`) asks the running Vantroo to open the New
// dialog for a folder, and waits until that command has ended.
//
// The channel is the Unix stream socket requests.sock in the private runtime
// folder. Only processes of the same user are served (checked with the
// peer's credentials, not only by the folder's mode).
//
// A request is the folder path: the bytes the client sends up to the first
// zero byte. A client that ends its sending side (shutdown for writing)
// without a zero byte has sent the whole block as the path. The path is taken
// as given: bytes, UTF-8 on Linux, shown in the dialog as they are, neither
// made absolute nor resolved here. An explicit empty path ("\0") is a request
// too: the dialog opens with an empty folder box, as for the New button.
//
// Not a request, dropped without answer: a path over kMaxRequestPathBytes, a
// client that hangs up before its request is complete or sends nothing, a
// client that has not completed its request within the client timeout, and a
// client of another user.
//
// The answer is four bytes, the result 0 as a little-endian 32-bit number,
// written when the handler calls its reply function; then the connection is
// closed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace vantroo {

inline constexpr const char* kRequestSocketName = "requests.sock";
// PATH_MAX is 4096; four times that leaves room without inviting abuse.
inline constexpr std::size_t kMaxRequestPathBytes = 16 * 1024;

// The socket's path in the given private runtime folder.
std::string RequestSocketPath(const std::string& runtimeDir);

// What the bytes a client has sent so far make of its request, by the rules
// above; endOfSending: the client has ended its sending side.
struct RequestBlock {
    enum class State { Incomplete, Complete, Invalid };
    State Status = State::Incomplete;
    std::string Path;  // when Complete
};
RequestBlock ParseRequestBlock(std::string_view bytes, bool endOfSending);

class RequestServer {
public:
    // Sends the answer and closes the connection. Callable once, at any later
    // time, from the user-interface thread; harmless when the client has gone
    // or the server has been destroyed. Dropping every copy without calling it
    // closes the connection without an answer.
    using Reply = std::function<void()>;
    // Runs on the user-interface thread for each complete request. It may run
    // a nested event loop; further requests are then handed over re-entrantly.
    using Handler = std::function<void(const std::string& path, Reply reply)>;

    // Needs a Qt event loop on the calling thread.
    explicit RequestServer(Handler handler);
    ~RequestServer();  // closes every connection and removes the socket file
    RequestServer(const RequestServer&) = delete;
    RequestServer& operator=(const RequestServer&) = delete;

    // Listens at socketPath. The caller must hold the instance lock
    // (InstanceGuard): then a file already at socketPath can only be the
    // leftover of a copy that has ended, and it is replaced.
    bool Listen(const std::string& socketPath, std::string* error);

    // How long a client may take to send its request; 10 s by default. The
    // wait for the answer has no limit.
    void SetClientTimeout(std::chrono::milliseconds timeout) { FClientTimeout = timeout; }

private:
    struct Client;

    void AcceptClients();
    void PauseAccepting(std::chrono::milliseconds retryAfter);
    void ReadClient(Client* client);
    int TakeClient(Client* client);  // its descriptor, -1 when already taken
    void DropClient(Client* client);
    void HandOver(Client* client, std::string path);

    Handler FHandler;
    int FListenFd = -1;
    std::unique_ptr<QSocketNotifier> FListenNotifier;
    std::string FSocketPath;
    std::uint64_t FSocketDevice = 0;
    std::uint64_t FSocketInode = 0;
    std::chrono::milliseconds FClientTimeout{10000};
    std::map<int, Client*> FClients;  // connections still sending their request
};

}  // namespace vantroo
