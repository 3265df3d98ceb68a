#include "platform/linux/SessionEndSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <QObject>
#include <QSocketNotifier>

namespace vantroo {

namespace {

// A signal handler may only write to a descriptor; the event loop reads it.
int gSignalPipe[2] = {-1, -1};

void OnEndSignal(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

// Qt ends the process itself when its X connection breaks; the session-end
// path runs on the way out all the same, while the event loop runs.
std::function<void()> gEndOnExit;

void EndOnExit()
{
    if (auto end = std::exchange(gEndOnExit, nullptr))
        end();
}

}  // namespace

SessionEndSignals::SessionEndSignals() = default;
SessionEndSignals::~SessionEndSignals() = default;

void SessionEndSignals::Watch(std::function<void()> handler)
{
    FHandler = handler;
    gEndOnExit = std::move(handler);
    if (!gEndOnExit || FNotifier)
        return;
    std::atexit(EndOnExit);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalPipe) != 0) {
        std::perror("vantroo: socketpair");
        return;
    }
    FNotifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte;
        while (::read(gSignalPipe[0], &byte, 1) > 0) {
        }
        End();
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

void SessionEndSignals::End()
{
    gEndOnExit = nullptr;
    if (auto end = std::exchange(FHandler, nullptr))
        end();
}

void SessionEndSignals::EventLoopReturned()
{
    gEndOnExit = nullptr;
}

}  // namespace vantroo
