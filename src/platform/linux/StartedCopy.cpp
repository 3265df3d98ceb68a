#include "platform/linux/StartedCopy.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantroo {

namespace {

// Output the started copy may keep: a terminal or a file. A pipe's reader
// (a file manager, a script's $(...)) would wait for the copy to end.
bool KeepableOutput(int fd)
{
    struct stat st;
    return ::isatty(fd) || (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode));
}

}  // namespace

bool StartedCopy::Start(const std::string& executable, const std::vector<std::string>& args,
                        std::string* error)
{
    // An ignored SIGCHLD, inherited from whoever started the client, would
    // reap the copy unseen and hide how it ended.
    ::signal(SIGCHLD, SIG_DFL);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    for (int fd : {1, 2}) {
        if (!KeepableOutput(fd))
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
    }
    const char* home = std::getenv("HOME");
    posix_spawn_file_actions_addchdir_np(&actions, home && home[0] == '/' ? home : "/");
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGCHLD})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        if (error)
            *error = "Cannot start " + executable + ": " + std::strerror(result) + ".";
        return false;
    }
    FPid = pid;
    return true;
}

std::optional<int> StartedCopy::Wait(int milliseconds)
{
    // Looked at every 10 ms: a child's end has no descriptor to wait on.
    for (int waited = 0;; waited += 10) {
        if (FPid > 0) {
            int status = 0;
            const pid_t ended = ::waitpid(FPid, &status, WNOHANG);
            if (ended == FPid || (ended < 0 && errno == ECHILD)) {
                FPid = -1;
                if (ended < 0)
                    return std::nullopt;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        if (waited >= milliseconds)
            return std::nullopt;
        const timespec step{0, 10 * 1000 * 1000};
        ::nanosleep(&step, nullptr);
    }
}

}  // namespace vantroo
