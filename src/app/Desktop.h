#pragma once
// What a platform supplies to the start-up sequence: one composition of its
// services, its views, its session-end signal and its event loop. Each
// platform has one, made by CreateDesktop (picked by the build).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/MainController.h"

namespace vantroo {

// Keeps listening for requests from other programs while it lives.
class IRequestListener {
public:
    virtual ~IRequestListener() = default;
};

class IDesktop {
public:
    // A request's folder and the function that answers its sender when its
    // command has ended.
    // callerWaits tells, when the request's turn comes, whether its sender
    // still waits for it (may be empty: it does).
    using RequestHandler = std::function<RequestAnswer(const std::string& path, std::function<void()> reply,
                                                       std::function<bool()> callerWaits)>;
    enum class Instance { First, AlreadyRunning, Failed };
    // NoAnswer: a copy runs but did not take the request within
    // kAnswerSeconds; it will not carry it out later either.
    enum class Delivery { Answered, NotRunning, Failed, NoAnswer };

    virtual ~IDesktop() = default;

    // Text for the user outside any window (the terminal, where there is one).
    virtual void PrintOut(const std::string& text) = 0;
    virtual void PrintError(const std::string& line) = 0;

    // The command-line client: hands the folder to the running copy and
    // waits, as long as the user takes in the dialog, for its answer
    // (*answer). NotRunning when no copy takes requests (yet); Failed with
    // one line for the user in *error.
    virtual Delivery SendNewShortcutRequest(const std::string& folder, int* answer,
                                            std::string* error) = 0;
    // The command line's shortcut commands (core/ShortcutCommand.h): hands
    // the command block to the running copy and waits for its answer block
    // (*answer). NotRunning when no copy takes requests (yet); Failed with
    // one line for the user in *error.
    virtual Delivery SendShortcutCommand(const std::string& command, std::string* answer,
                                         std::string* error) = 0;
    // A folder given on the command line as the user's shell means it: made
    // absolute against the current folder. "" with *error when it cannot be.
    virtual std::string AbsoluteFolder(const std::string& folder, std::string* error) = 0;
    // How this platform spells folders.
    virtual PathStyle FolderStyle() const { return PathStyle::Posix; }
    // The switches only this platform has, as lines of the usage text.
    virtual std::string PlatformUsage() const { return {}; }

    // Starts this program again with args, apart from this process and its
    // terminal, without waiting for it. False with *error.
    virtual bool StartCopy(const std::vector<std::string>& args, std::string* error) = 0;
    // Waits up to milliseconds for the copy started last to end. Its exit
    // status when it ended meanwhile (told once); nothing while it runs, or
    // after the whole wait when no copy is under way.
    virtual std::optional<int> WaitForCopy(int milliseconds) = 0;

    // Asked before any window exists: can Vantroo show windows and bind keys
    // here? Starts the toolkit when it can.
    virtual bool Open(std::string* error) = 0;
    // AlreadyRunning: another copy holds the marker; the "already active"
    // box has been shown unless quietly. Failed: the check itself failed;
    // *error says why.
    virtual Instance AcquireSingleInstance(bool quietly, std::string* error) = 0;
    // Shows an error that stops the start, in a box as well as on the terminal.
    virtual void ShowStartError(const std::string& message) = 0;

    // The hot-key backend of this session; null with *error when none works.
    virtual std::unique_ptr<IHotKeyRegistrar> CreateRegistrar(std::string* error) = 0;
    virtual MainControllerServices Services(IHotKeyRegistrar& registrar) = 0;
    // The main window, its shortcut dialog and tray icon, attached to controller.
    virtual std::unique_ptr<IMainWindow> CreateMainWindow(MainController& controller) = 0;

    // handler runs once, from the event loop, when the desktop session ends
    // (or the platform's connection to the desktop is lost).
    virtual void OnSessionEnd(std::function<void()> handler) = 0;
    // Where the running copy takes the command line's shortcut commands: the
    // handler answers a command block with an answer block through reply,
    // at once or later (a new key waits for the desktop's answer). Set
    // before ListenForRequests; null to stop.
    using CommandReply = std::function<void(const std::string& answer)>;
    using CommandHandler = std::function<void(const std::string& command, CommandReply reply)>;
    virtual void SetShortcutCommandHandler(CommandHandler handler) = 0;
    // Null with *error when requests cannot be received.
    virtual std::unique_ptr<IRequestListener> ListenForRequests(RequestHandler handler,
                                                                std::string* error) = 0;

    virtual int RunEventLoop() = 0;
    virtual void Quit() = 0;
};

// This platform's composition.
std::unique_ptr<IDesktop> CreateDesktop(int argc, char** argv);

}  // namespace vantroo
