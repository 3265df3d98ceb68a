#include "platform/linux/RuntimeDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantroo {

namespace {

std::string Describe(const std::string& dir)
{
    return "Vantroo's runtime folder " + dir;
}

std::string SystemError(int error)
{
    return std::strerror(error);
}

}  // namespace

std::string PrivateRuntimeDirLocation()
{
    // A relative or missing XDG_RUNTIME_DIR is to be ignored, as the XDG
    // base-directory rules say.
    const char* base = std::getenv("XDG_RUNTIME_DIR");
    if (base && base[0] == '/') {
        struct stat st;
        if (::stat(base, &st) == 0 && S_ISDIR(st.st_mode)) {
            std::string dir = base;
            while (dir.size() > 1 && dir.back() == '/')
                dir.pop_back();
            return (dir == "/" ? "" : dir) + "/vantroo";
        }
    }
    return "/tmp/vantroo-" + std::to_string(::geteuid());
}

std::string PrivateRuntimeDir(std::string* error)
{
    const std::string dir = PrivateRuntimeDirLocation();
    auto fail = [&](const std::string& message) {
        if (error)
            *error = message;
        return std::string();
    };

    // In /tmp someone else may have taken the name first: mkdir never follows
    // a link, and the checks below refuse whatever we did not make ourselves.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("Cannot create " + Describe(dir) + ": " + SystemError(errno) + ".");

    struct stat seen;
    if (::lstat(dir.c_str(), &seen) != 0)
        return fail("Cannot examine " + Describe(dir) + ": " + SystemError(errno) + ".");
    if (S_ISLNK(seen.st_mode))
        return fail(Describe(dir) + " is a symbolic link; Vantroo will not use it.");
    if (!S_ISDIR(seen.st_mode))
        return fail(Describe(dir) + " is not a folder; Vantroo will not use it.");
    if (seen.st_uid != ::geteuid())
        return fail(Describe(dir) + " belongs to another user; Vantroo will not use it.");

    // Repair the mode through a descriptor of the very folder checked above,
    // so that a swap between the check and the repair changes nothing.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail("Cannot open " + Describe(dir) + ": " + SystemError(errno) + ".");
    struct stat opened;
    std::string problem;
    if (::fstat(fd, &opened) != 0)
        problem = "Cannot examine " + Describe(dir) + ": " + SystemError(errno) + ".";
    else if (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino
             || opened.st_uid != ::geteuid())
        problem = Describe(dir) + " changed while Vantroo was checking it.";
    else if ((opened.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        problem = "Cannot make " + Describe(dir) + " private: " + SystemError(errno) + ".";
    ::close(fd);
    if (!problem.empty())
        return fail(problem);
    return dir;
}

}  // namespace vantroo
