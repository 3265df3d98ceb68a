#pragma once
// The end of the desktop session as this process hears of it: SIGTERM,
// SIGHUP or SIGINT, taken into the event loop through a self-pipe, or the
// process exiting while the event loop runs (Qt ends it itself when its X
// connection breaks). Either way the handler runs once: in the event loop,
// or on the way out.

#include <functional>
#include <memory>

class QSocketNotifier;

namespace vantroo {

class SessionEndSignals {
public:
    SessionEndSignals();
    ~SessionEndSignals();
    SessionEndSignals(const SessionEndSignals&) = delete;
    SessionEndSignals& operator=(const SessionEndSignals&) = delete;

    // handler ends the session; an empty one stops watching. The signals'
    // handlers stay installed once set (one object a process).
    void Watch(std::function<void()> handler);
    // The session ends now (its X connection is gone, say): the handler
    // runs, once.
    void End();
    // The event loop has returned: the process's exit ends no session.
    void EventLoopReturned();

private:
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::function<void()> FHandler;
};

}  // namespace vantroo
