#pragma once
// The single-instance marker: a named kernel mutex, held open for the whole
// run and never waited on. The system removes it with the last handle, so a
// crashed copy never blocks the next one.

#include <string>

namespace vantroo {

class InstanceMutex {
public:
    InstanceMutex() = default;
    ~InstanceMutex();
    InstanceMutex(const InstanceMutex&) = delete;
    InstanceMutex& operator=(const InstanceMutex&) = delete;

    // True when this process is the first to hold name. A mutex of that
    // name that exists already, or a name the system refuses (another kind
    // of object bears it), counts as another copy running; no handle to it
    // is kept, so it goes when that copy ends.
    bool Acquire(const std::string& name);

private:
    void* FHandle = nullptr;
};

}  // namespace vantroo
