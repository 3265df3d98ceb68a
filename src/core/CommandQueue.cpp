#include "core/CommandQueue.h"

namespace vantroo {

void CommandQueue::Run(Command command)
{
    if (FEnded)
        return;
    if (FBusy) {
        FWaiting.push_back(std::move(command));
        return;
    }
    // Each command runs nested loops; the next one starts only when it has
    // returned, one after the other rather than recursively.
    for (;;) {
        FBusy = true;
        try {
            command();
        } catch (...) {
            FBusy = false;
            throw;
        }
        FBusy = false;
        if (FEnded || FWaiting.empty())
            return;
        command = std::move(FWaiting.front());
        FWaiting.pop_front();
    }
}

void CommandQueue::End()
{
    FEnded = true;
    FWaiting.clear();
}

}  // namespace vantroo
