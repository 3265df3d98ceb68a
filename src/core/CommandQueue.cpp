#include "core/CommandQueue.h"

namespace vantroo {

void CommandQueue::Run(Command command)
{
    if (FEnded)
        return;
    FWaiting.push_back(std::move(command));
    if (!FBusy)
        RunNext();
}

void CommandQueue::RunNext()
{
    if (FStarting)
        return;
    FStarting = true;
    // One after the other rather than recursively: a command that ends
    // before it returns hands over to this loop.
    while (!FBusy && !FEnded && !FWaiting.empty()) {
        Command command = std::move(FWaiting.front());
        FWaiting.pop_front();
        FBusy = true;
        const unsigned running = ++FRunning;
        try {
            command([this, running] {
                if (running != FRunning || !FBusy)
                    return;
                FBusy = false;
                RunNext();
            });
        } catch (...) {
            FBusy = false;
            FStarting = false;
            throw;
        }
    }
    FStarting = false;
}

void CommandQueue::End()
{
    FEnded = true;
    FWaiting.clear();
}

}  // namespace vantroo
