#pragma once
// The shortcut dialog serves one command at a time: New, Edit and requests
// from other programs that come while it is open wait until it has closed,
// then run in the order they came.

#include <deque>
#include <functional>

namespace vantroo {

class CommandQueue {
public:
    using Command = std::function<void()>;

    // Runs command now, or later when a command is running; never once the
    // queue has ended.
    void Run(Command command);
    bool Busy() const { return FBusy; }
    // Vantroo is ending: waiting commands are dropped (a request's sender
    // sees its connection close) and no command starts any more. A running
    // command sees Ended() after its nested loops return.
    void End();
    bool Ended() const { return FEnded; }

private:
    bool FBusy = false;
    bool FEnded = false;
    std::deque<Command> FWaiting;
};

}  // namespace vantroo
