#pragma once
// The single-instance marker: an exclusive lock on vantroo.lock in the
// private runtime folder. The kernel drops the lock when the process ends,
// however it ends, so a crashed copy never blocks the next one. The lock
// belongs to the user, not to the executable's path: copies started from
// different folders exclude each other.

#include <string>

namespace vantroo {

class InstanceGuard {
public:
    InstanceGuard() = default;
    ~InstanceGuard();  // releases the lock
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when this process now holds the lock, that is, when no other copy
    // runs; never waits. False when another process holds it, and also when
    // the lock cannot be taken at all (Error() then says why). Keep the guard
    // alive for as long as the process runs.
    bool Acquire();

    bool Held() const { return FFd >= 0; }
    // Empty after a successful Acquire and when another copy holds the lock.
    const std::string& Error() const { return FError; }
    // The lock file used by the last Acquire.
    const std::string& LockPath() const { return FLockPath; }

private:
    int FFd = -1;
    std::string FError;
    std::string FLockPath;
};

}  // namespace vantroo
