// The private runtime folder and the single-instance lock.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/InstanceGuard.h"
#include "platform/linux/RuntimeDir.h"

extern char** environ;

namespace vantroo {
namespace {

// Points XDG_RUNTIME_DIR at a fresh temporary folder for one test and puts
// the old value back afterwards.
class RuntimeDirFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            FOldValue = old;
        char pattern[] = "/tmp/vantroo-guard-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FBase = pattern;
        ::setenv("XDG_RUNTIME_DIR", FBase.c_str(), 1);
    }
    void TearDown() override
    {
        if (FOldValue)
            ::setenv("XDG_RUNTIME_DIR", FOldValue->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::system(("rm -rf '" + FBase + "'").c_str());
    }
    std::string Private() const { return FBase + "/vantroo"; }

    std::string FBase;
    std::optional<std::string> FOldValue;
};

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Runs Acquire in a child process: 0 when it got the lock, 1 when not.
int AcquireInChild()
{
    const pid_t child = ::fork();
    if (child == 0) {
        InstanceGuard guard;
        ::_exit(guard.Acquire() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

using PrivateRuntimeDirTest = RuntimeDirFixture;

TEST_F(PrivateRuntimeDirTest, CreatesAPrivateFolderAndRepairsAWiderMode)
{
    std::string error;
    EXPECT_EQ(PrivateRuntimeDir(&error), Private()) << error;
    EXPECT_EQ(ModeOf(Private()), 0700u);

    for (mode_t wider : {0755, 0777, 01777, 0500}) {
        ASSERT_EQ(::chmod(Private().c_str(), wider), 0);
        EXPECT_EQ(PrivateRuntimeDir(&error), Private()) << error;
        EXPECT_EQ(ModeOf(Private()), 0700u) << "from " << std::oct << wider;
    }
}

TEST_F(PrivateRuntimeDirTest, RefusesWhatItCannotTrust)
{
    const std::string elsewhere = FBase + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);

    struct Case {
        const char* name;
        bool needsRoot;
        void (*make)(const std::string& at, const std::string& elsewhere);
        const char* says;
    };
    const Case cases[] = {
        {"symbolic link to our own folder", false,
         [](const std::string& at, const std::string& target) { ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0); },
         "symbolic link"},
        {"plain file", false,
         [](const std::string& at, const std::string&) {
             const int fd = ::open(at.c_str(), O_CREAT | O_WRONLY, 0700);
             ASSERT_GE(fd, 0);
             ::close(fd);
         },
         "not a folder"},
        {"folder of another user", true,
         [](const std::string& at, const std::string&) {
             ASSERT_EQ(::mkdir(at.c_str(), 0777), 0);
             ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
         },
         "another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue;  // only root can hand a folder to someone else
        std::system(("rm -rf '" + Private() + "'").c_str());
        c.make(Private(), elsewhere);

        std::string error;
        EXPECT_EQ(PrivateRuntimeDir(&error), "");
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(Private()), std::string::npos) << error;
        EXPECT_EQ(ModeOf(elsewhere), 0755u) << "the link's target must stay untouched";

        InstanceGuard guard;
        EXPECT_FALSE(guard.Acquire());
        EXPECT_EQ(guard.Error(), error);
    }
}

TEST_F(PrivateRuntimeDirTest, FallsBackToTmpWithoutAUsableRuntimeVariable)
{
    const std::string fallback = "/tmp/vantroo-" + std::to_string(::geteuid());
    const std::string file = FBase + "/file";
    ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));

    for (const char* value : {"", "relative/dir", "/nonexistent/vantroo-test", file.c_str()}) {
        ::setenv("XDG_RUNTIME_DIR", value, 1);
        EXPECT_EQ(PrivateRuntimeDirLocation(), fallback) << "XDG_RUNTIME_DIR=" << value;
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(PrivateRuntimeDirLocation(), fallback);

    ::setenv("XDG_RUNTIME_DIR", (FBase + "//").c_str(), 1);
    EXPECT_EQ(PrivateRuntimeDirLocation(), Private());
}

using InstanceGuardTest = RuntimeDirFixture;

TEST_F(InstanceGuardTest, OnlyOneProcessHoldsTheLockUntilItEnds)
{
    // A first copy holds the lock; it ends when its pipe is closed.
    int release[2], ready[2];
    ASSERT_EQ(::pipe(release), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        ::close(release[1]);
        InstanceGuard guard;
        const char held = guard.Acquire() ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        char dummy;
        (void)!::read(release[0], &dummy, 1);
        ::_exit(0);
    }
    ::close(release[0]);
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');

    InstanceGuard second;
    EXPECT_FALSE(second.Acquire());
    EXPECT_EQ(second.Error(), "") << "another copy is not an error";
    EXPECT_EQ(AcquireInChild(), 1);

    ::close(release[1]);
    int status = 0;
    ::waitpid(first, &status, 0);
    ::close(ready[0]);

    EXPECT_TRUE(second.Acquire());
    EXPECT_EQ(second.LockPath(), Private() + "/vantroo.lock");
    EXPECT_EQ(AcquireInChild(), 1) << "the lock is now ours";
}

TEST_F(InstanceGuardTest, ProgramsStartedByVantrooDoNotInheritTheLock)
{
    pid_t sleeper = 0;
    {
        InstanceGuard guard;
        ASSERT_TRUE(guard.Acquire());
        // As when Vantroo starts a file manager that outlives it.
        char sleep[] = "sleep", seconds[] = "30";
        char* argv[] = {sleep, seconds, nullptr};
        ASSERT_EQ(::posix_spawnp(&sleeper, "sleep", nullptr, nullptr, argv, environ), 0);
    }
    EXPECT_EQ(AcquireInChild(), 0);
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);
}

}  // namespace
}  // namespace vantroo
