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
//
// A request is carried out only while its client waits: one whose client
// has hung up by the time it is read (a copy that was stopped, or too busy
// to read it before the client gave up) is dropped, and a New request that
// waits for the dialog is dropped when its turn comes and the client has
// gone (Reply::ClientWaits).
//
// Taking a request is answered at once when the client asks for it: it
// sends kControlRequestMark, "taken? ", then the request as above (a folder
// path, or a control request with its own mark). The server answers
// kRequestTaken (four bytes, as a result) as soon as it has read the request
// and found its client waiting, then the request's own answer. So a client
// can give up on a copy that does not take its request within a few seconds,
// while the user takes minutes in the dialog the request opens. A copy from
// before this answers kControlUnknown at once, and the client then sends the
// request alone.
//
// A request whose first byte is kControlRequestMark (0x01, which no folder
// path a person types begins with) is a control request from Vantroo itself,
// not a folder: "hotkey CODE" (the desktop's shortcut for CODE was pressed)
// or "show" (Vantroo was started again), or "command BLOCK" (a shortcut
// command of the command line, core/ShortcutCommand.h). It goes to the
// control handler, which answers with a result of its own; without one it is
// answered kControlUnknown. A "command" is answered 0 followed by the answer
// block, up to the end of the connection.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

class QSocketNotifier;

namespace vantroo {

inline constexpr const char* kRequestSocketName = "requests.sock";
// PATH_MAX is 4096; four times that leaves room without inviting abuse.
inline constexpr std::size_t kMaxRequestPathBytes = 16 * 1024;

inline constexpr char kControlRequestMark = '\x01';
inline constexpr const char* kShowRequest = "show";
// "hotkey CODE" for a shortcut code.
std::string HotKeyRequest(std::uint16_t code);
// A shortcut code written in decimal, 1 to 65535, digits only; nullopt otherwise.
std::optional<std::uint16_t> ParseShortcutCode(std::string_view digits);
// The code of a "hotkey CODE" request; nullopt for any other request.
std::optional<std::uint16_t> HotKeyRequestCode(std::string_view request);
// "command BLOCK" for a shortcut command's block, and the block of such a
// request (nullopt for any other request).
std::string ShortcutCommandRequest(std::string_view block);
std::optional<std::string> ShortcutCommandOfRequest(std::string_view request);
// Results of control requests; 0 is success.
inline constexpr int kControlRefused = 1;
inline constexpr int kControlUnknown = 2;
// The envelope that asks for kRequestTaken (after the mark), and that answer:
// "TAKN" read as a little-endian number, which no result is.
inline constexpr std::string_view kTakenRequestPrefix = "taken? ";
inline constexpr int kRequestTaken = 0x4E4B4154;
// The request inside a "taken?" envelope (the bytes after the mark); nullopt
// for any other request.
std::optional<std::string> RequestInEnvelope(std::string_view controlRequest);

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
    class Reply {
    public:
        Reply() = default;
        Reply(std::function<void()> send, std::function<bool()> clientWaits = {})
            : FSend(std::move(send)), FClientWaits(std::move(clientWaits))
        {
        }
        void operator()() const
        {
            if (FSend)
                FSend();
        }
        // False once the client has hung up: its request is no longer wanted.
        bool ClientWaits() const { return !FClientWaits || FClientWaits(); }

    private:
        std::function<void()> FSend;
        std::function<bool()> FClientWaits;
    };
    // Runs on the user-interface thread for each complete request. It may run
    // a nested event loop; further requests are then handed over re-entrantly.
    using Handler = std::function<void(const std::string& path, Reply reply)>;
    // A control request (the bytes after the mark) and the function that
    // answers it with a result, and text after it for requests that have
    // one. Same thread, once, and re-entrancy as Handler's reply.
    class ControlReply {
    public:
        ControlReply(std::function<void(int result, const std::string& text)> send) : FSend(std::move(send)) {}
        // For requests whose answer is the result alone.
        template <class ResultOnly, std::enable_if_t<std::is_invocable_v<ResultOnly, int> &&
                                                         !std::is_invocable_v<ResultOnly, int, const std::string&>,
                                                     int> = 0>
        ControlReply(ResultOnly send)
            : FSend([send = std::move(send)](int result, const std::string&) { send(result); })
        {
        }
        void operator()(int result, const std::string& text = {}) const { FSend(result, text); }

    private:
        std::function<void(int, const std::string&)> FSend;
    };
    using ControlHandler = std::function<void(const std::string& request, ControlReply reply)>;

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

    void SetControlHandler(ControlHandler handler) { FControlHandler = std::move(handler); }

private:
    struct Client;

    void AcceptClients();
    void PauseAccepting(std::chrono::milliseconds retryAfter);
    void ReadClient(Client* client);
    int TakeClient(Client* client);  // its descriptor, -1 when already taken
    void DropClient(Client* client);
    void HandOver(Client* client, std::string path);

    Handler FHandler;
    ControlHandler FControlHandler;
    int FListenFd = -1;
    std::unique_ptr<QSocketNotifier> FListenNotifier;
    std::string FSocketPath;
    std::uint64_t FSocketDevice = 0;
    std::uint64_t FSocketInode = 0;
    std::chrono::milliseconds FClientTimeout{10000};
    std::map<int, Client*> FClients;  // connections still sending their request
};

}  // namespace vantroo
