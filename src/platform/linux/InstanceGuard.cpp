#include "platform/linux/InstanceGuard.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/linux/RuntimeDir.h"

namespace vantroo {

InstanceGuard::~InstanceGuard()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool InstanceGuard::Acquire()
{
    if (FFd >= 0)
        return true;
    FError.clear();

    std::string error;
    const std::string dir = PrivateRuntimeDir(&error);
    if (dir.empty()) {
        FError = error;
        return false;
    }
    FLockPath = dir + "/vantroo.lock";

    // Close-on-exec: a file manager started by Vantroo must not inherit the
    // descriptor, or it would keep the lock after Vantroo has ended.
    const int fd = ::open(FLockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        FError = "Cannot open " + FLockPath + ": " + std::strerror(errno) + ".";
        return false;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int lockError = errno;
        ::close(fd);
        if (lockError != EWOULDBLOCK)
            FError = "Cannot lock " + FLockPath + ": " + std::strerror(lockError) + ".";
        return false;
    }
    FFd = fd;
    return true;
}

}  // namespace vantroo
