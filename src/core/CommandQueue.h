#pragma once
// The shortcut dialog serves one command at a time: New, Edit and requests
// from other programs that come while it is open wait until it has ended,
// then run in the order they came. A command ends when it says so, which
// may be after it has returned (it waits for the desktop's answer).

#include <deque>
#include <functional>
#include <memory>

namespace vantroo {

class CommandQueue {
public:
    // Called once by the command when it has ended.
    using Finished = std::function<void()>;
    using Command = std::function<void(Finished finished)>;

    // Runs command now, or later when a command is running; never once the
    // queue has ended.
    void Run(Command command);
    bool Busy() const { return FBusy; }
    // Vantroo is ending: waiting commands are dropped (a request's sender
    // sees its connection close) and no command starts any more. A running
    // command sees Ended() after its modal windows return.
    void End();
    bool Ended() const { return FEnded; }

private:
    void RunNext();

    bool FBusy = false;
    bool FEnded = false;
    // Set while RunNext starts commands: a command that ends at once lets
    // the loop start the next one instead of a deeper call.
    bool FStarting = false;
    unsigned FRunning = 0;  // which command may say it has ended
    std::deque<Command> FWaiting;
};

}  // namespace vantroo
