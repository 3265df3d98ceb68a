#include "platform/linux/FileStorage.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vantroo {

namespace {

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& contents)
{
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// A process killed between naming its new file and the rename leaves
// "<name>.<pid>-<n>" behind; such files of processes that are gone are
// removed at the next save, so none pile up.
void RemoveLeftovers(const std::string& folder, const std::string& path)
{
    const std::string prefix = path.substr(path.rfind('/') + 1) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = name.substr(prefix.size());
        const auto dash = rest.find('-');
        if (dash == std::string::npos || dash == 0 ||
            rest.find_first_not_of("0123456789") != dash ||
            dash + 1 == rest.size() || rest.find_first_not_of("0123456789", dash + 1) != std::string::npos)
            continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        if (pid > 0 && pid != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

}  // namespace

bool MakeFolders(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = FolderOf(path);
    if (parent != path && !MakeFolders(parent))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

void WriteFileAtomically(const std::string& path, const std::string& contents,
                         const std::string& errorMessage)
{
    const std::string folder = FolderOf(path);
    if (!MakeFolders(folder))
        throw VantrooError(errorMessage);
    // The rename below asks only the folder's permission. A file its owner
    // made read-only means "leave my settings alone": refuse it as a write
    // in place would, for the user Vantroo runs as.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        throw VantrooError(errorMessage);

    // Keep the mode of the file being replaced; a new file is private.
    mode_t mode = 0600;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;

    // The new content is written to a file without a name (O_TMPFILE), so a
    // crash or a kill while it is written leaves nothing behind; it gets a
    // name beside the target only once complete, just before the rename.
    // File systems without unnamed files, or a system without /proc, take a
    // named temporary file from the start.
    std::string temporary;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (::fchmod(fd, mode) != 0 || !WriteAll(fd, contents) || ::fsync(fd) != 0) {
            ::close(fd);
            throw VantrooError(errorMessage);
        }
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (unsigned attempt = 0; attempt < 100 && temporary.empty(); ++attempt) {
            std::string name = path + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                temporary = std::move(name);
            else if (errno != EEXIST)
                break;
        }
        ::close(fd);
        fd = -1;
    }
    if (temporary.empty()) {
        temporary = path + ".XXXXXX";
        fd = ::mkstemp(temporary.data());
        if (fd < 0)
            throw VantrooError(errorMessage);
        const bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, contents) && ::fsync(fd) == 0;
        if (::close(fd) != 0 || !written) {
            ::unlink(temporary.c_str());
            throw VantrooError(errorMessage);
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw VantrooError(errorMessage);
    }
    RemoveLeftovers(folder, path);
    // Make the rename itself durable.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

StoredText FileStorage::ReadText(const std::string& path)
{
    StoredText read;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        read.State = errno == ENOENT || errno == ENOTDIR ? StoredFileState::Missing : StoredFileState::Unreadable;
        read.Reason = std::strerror(errno);
        if (read.State == StoredFileState::Missing)
            FEncodings.erase(path);
        return read;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            read.State = StoredFileState::Unreadable;
            read.Reason = std::strerror(errno);
            ::close(fd);
            return read;
        }
        if (n == 0)
            break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    MarkedText decoded = DecodeMarkedText(bytes);
    FEncodings[path] = decoded.Encoding;
    read.State = StoredFileState::Read;
    read.Text = std::move(decoded.Text);
    return read;
}

void FileStorage::Write(const std::string& path, const std::string& contents)
{
    // A settings file that is a link (into a dotfiles folder, say) stays one:
    // the file it points to is replaced, not the link.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            ::free(resolved);
        }
    }
    // The encoding the file came in, where the text allows; else plain UTF-8,
    // whole, rather than two encodings in one file.
    const auto encoding = FEncodings.find(path);
    std::optional<std::string> bytes =
        EncodeMarkedText(contents, encoding == FEncodings.end() ? MarkedEncoding::None : encoding->second);
    if (!bytes)
        bytes = EncodeMarkedText(contents, MarkedEncoding::None);
    if (!bytes)
        bytes = EncodeMarkedText(contents, MarkedEncoding::Utf8);  // begins like a mark: keep it behind one
    WriteFileAtomically(target, *bytes, "Unable to write to " + path);
}

}  // namespace vantroo
