#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "Fakes.h"
#include "core/SettingsFile.h"
#include "core/TextEncoding.h"
#include "platform/linux/AutostartEntry.h"
#include "platform/linux/Collation.h"
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/FileStorage.h"
#include "platform/linux/Paths.h"

using namespace vantroo;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "vantroo-files-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs body in a child process as a plain user (nobody, when the tests run as
// root, since root passes every permission check) in a folder of that user's
// own; answers what body reports, "" when all went well.
std::string AsPlainUser(const std::function<std::string(const TempDir& home)>& body)
{
    TempDir dir;
    if (::geteuid() == 0) {
        ::chmod(dir.path.c_str(), 0755);
        if (::chown(dir.path.c_str(), 65534, 65534) != 0)
            return "cannot hand the folder to nobody";
    }
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string report;
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            report = "cannot become nobody";
        else
            report = body(dir);
        [[maybe_unused]] const ssize_t n = ::write(pipe[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, std::size_t(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += " (the child did not end normally)";
    return report;
}

}  // namespace

TEST(FileStorage, WritesWholeFilesCreatingTheFolderAndKeepingTheMode)
{
    TempDir dir;
    FileStorage storage;
    const std::string path = dir / "config/vantroo/vantroo.ini";
    EXPECT_FALSE(storage.Read(path).has_value());
    storage.Write(path, "[Options]\n");
    EXPECT_EQ(storage.Read(path), "[Options]\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    storage.Write(path, "second");
    EXPECT_EQ(Slurp(path), "second");
    EXPECT_TRUE((fs::status(path).permissions() & fs::perms::group_read) != fs::perms::none);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "config/vantroo"), fs::directory_iterator{}), 1);
}

TEST(FileStorage, FailedWriteReportsThePathAndLeavesTheFileAlone)
{
    TempDir dir;
    FileStorage storage;
    // A folder that is a regular file defeats even root.
    std::ofstream(dir / "config") << "not a folder";
    const std::string blocked = dir / "config/vantroo.ini";
    try {
        storage.Write(blocked, "x");
        FAIL() << "no error";
    } catch (const VantrooError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + blocked);
    }
    EXPECT_EQ(Slurp(dir / "config"), "not a folder");

    // A file that cannot be replaced (its name is taken by a folder) keeps its content.
    fs::create_directories(dir / "ini-is-dir.ini/sub");
    EXPECT_THROW(storage.Write(dir / "ini-is-dir.ini", "x"), VantrooError);
    EXPECT_TRUE(fs::is_directory(dir / "ini-is-dir.ini/sub"));
}

TEST(FileStorage, LinkedSettingsFileStaysALink)
{
    TempDir dir;
    FileStorage storage;
    std::ofstream(dir / "real.ini") << "old";
    fs::create_symlink(dir / "real.ini", dir / "vantroo.ini");
    storage.Write(dir / "vantroo.ini", "new");
    EXPECT_TRUE(fs::is_symlink(dir / "vantroo.ini"));
    EXPECT_EQ(Slurp(dir / "real.ini"), "new");
}

TEST(FileStorage, FileMadeReadOnlyIsRefusedUntilItIsWritableAgain)
{
    // The folder stays writable: only the file's own mode says no.
    const std::string report = AsPlainUser([](const TempDir& dir) -> std::string {
        FileStorage storage;
        AutostartEntry entry(dir / "autostart/vantroo.desktop", "/opt/vantroo");
        const struct {
            const char* name;
            std::string changed;  // the file whose mode is set
            std::function<void()> write;
            std::string error;
        } cases[] = {
            {"settings file", dir / "vantroo.ini", [&] { storage.Write(dir / "vantroo.ini", "new"); },
             "Unable to write to " + dir / "vantroo.ini" + "."},
            {"link to a settings file", dir / "real.ini", [&] { storage.Write(dir / "linked.ini", "new"); },
             "Unable to write to " + dir / "linked.ini" + "."},
            {"start-up entry", dir / "autostart/vantroo.desktop", [&] { entry.Write(); },
             "Failed to set data for 'Vantroo'"},
        };
        fs::create_directories(dir / "autostart");
        fs::create_symlink(dir / "real.ini", dir / "linked.ini");
        std::string report;
        for (const auto& c : cases) {
            const std::string failed = std::string(c.name) + ": ";
            std::ofstream(c.changed) << "old";
            ::chmod(c.changed.c_str(), 0444);
            const auto listing = [&] {
                std::vector<std::string> names;
                for (const auto& e : fs::directory_iterator(fs::path(c.changed).parent_path()))
                    names.push_back(e.path().filename().string());
                std::sort(names.begin(), names.end());
                return names;
            };
            const auto before = listing();
            try {
                c.write();
                report += failed + "written although read-only; ";
            } catch (const VantrooError& error) {
                if (ErrorReportText(error.what()) != c.error)
                    report += failed + "error \"" + ErrorReportText(error.what()) + "\"; ";
            }
            if (Slurp(c.changed) != "old" || listing() != before)
                report += failed + "file or folder changed; ";

            ::chmod(c.changed.c_str(), 0640);
            try {
                c.write();
            } catch (const VantrooError& error) {
                report += failed + "refused once writable: " + error.what() + "; ";
            }
            struct stat st {};
            if (Slurp(c.changed) == "old" || ::stat(c.changed.c_str(), &st) != 0 || (st.st_mode & 0777) != 0640)
                report += failed + "not written with its mode kept once writable; ";
        }
        return report;
    });
    EXPECT_EQ(report, "");
}

namespace {

std::string Utf16(const std::string& utf8, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : Utf8ToUtf16(utf8)) {
        const char high = char(unit >> 8), low = char(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

}  // namespace

// The file as another platform or an editor left it: every encoding is read
// whole, the first section included, and a save keeps the encoding.
TEST(FileStorage, EachEncodingIsReadAndASaveKeepsIt)
{
    const std::string text = "[Options]\r\nConfirmExit=0\r\n[Shortcuts]\r\nCount=1\r\n0Path=/M\xC3\xBCller\r\n";
    const std::string invalid = "/bytes\xFF\xFE";  // a Linux path need not be UTF-8
    const std::string utf16Le("\xFF\xFE[\0", 4), utf16Be("\xFE\xFF\0[", 4);
    const struct {
        const char* what;
        std::string bytes;
        std::string addedPath;
        std::string savedBegins;  // the saved file's first bytes
    } cases[] = {
        {"UTF-8", text, "/neu", "[Options]"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + text, "/neu", "\xEF\xBB\xBF[Options]"},
        {"UTF-16 LE with a mark", Utf16(text, false), "/\xD0\x94", utf16Le},
        {"UTF-16 BE with a mark", Utf16(text, true), "/neu", utf16Be},
        // A path UTF-16 cannot hold: the whole file becomes UTF-8, never two
        // encodings in one.
        {"UTF-16 and a path that is no UTF-8", Utf16(text, false), invalid, "[Options]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "vantroo.ini";
        std::ofstream(path, std::ios::binary) << c.bytes;
        FileStorage storage;
        SettingsFile settings(storage, path);
        SettingsRead read = settings.Read();
        ASSERT_EQ(read.State, StoredFileState::Read);
        EXPECT_FALSE(read.Options.ConfirmExit) << "the first section was not seen";
        ASSERT_EQ(read.Shortcuts, (std::vector<StoredShortcut>{{"/M\xC3\xBCller", 0}}));

        read.Shortcuts.push_back({c.addedPath, 49220});
        settings.Write(read.Options, read.Shortcuts);
        const std::string saved = Slurp(path);
        EXPECT_EQ(saved.substr(0, c.savedBegins.size()), c.savedBegins);
        const SettingsRead again = SettingsFile(storage, path).Read();
        EXPECT_FALSE(again.Options.ConfirmExit);
        EXPECT_EQ(again.Shortcuts, read.Shortcuts);
        // Written once: the options' section is not there twice.
        const std::string decoded = DecodeMarkedText(saved).Text;
        EXPECT_EQ(decoded.find("[Options]"), decoded.rfind("[Options]")) << decoded;
    }
}

// A file that is there but cannot be read is never written over, and the
// user is told why.
TEST(FileStorage, AFileThatCannotBeReadIsReportedAndNotWrittenOver)
{
    TempDir dir;
    FileStorage storage;
    fs::create_directories(dir / "folder.ini");
    const StoredText folder = storage.ReadText(dir / "folder.ini");
    EXPECT_EQ(folder.State, StoredFileState::Unreadable);
    EXPECT_EQ(folder.Reason, "Is a directory");
    EXPECT_EQ(storage.ReadText(dir / "missing/vantroo.ini").State, StoredFileState::Missing);

    const std::string report = AsPlainUser([](const TempDir& home) -> std::string {
        const std::string path = home / "vantroo.ini";
        std::ofstream(path) << "[Shortcuts]\nCount=1\n0Path=/a\n";
        ::chmod(path.c_str(), 0200);  // writable, not readable
        FileStorage storage;
        SettingsFile settings(storage, path);
        const SettingsRead read = settings.Read();
        std::string report;
        if (read.State != StoredFileState::Unreadable || read.Error != "Unable to read " + path + " (Permission denied)")
            report += "read: " + read.Error + "; ";
        try {
            settings.Write(Options{}, {{"/b", 0}});
            report += "written over; ";
        } catch (const VantrooError& error) {
            if (std::string(error.what()) != "Nothing was saved to " + path +
                                                 ": the file is there but could not be read (Permission denied), "
                                                 "and saving over it would lose what it holds")
                report += std::string("error: ") + error.what() + "; ";
        }
        ::chmod(path.c_str(), 0600);
        if (Slurp(path) != "[Shortcuts]\nCount=1\n0Path=/a\n")
            report += "changed; ";
        // Readable again: the save takes in what the file holds.
        const StoredSettings written = settings.Write(Options{}, {{"/b", 0}});
        if (written.Shortcuts != std::vector<StoredShortcut>{{"/b", 0}, {"/a", 0}})
            report += "merged list wrong; ";
        return report;
    });
    EXPECT_EQ(report, "");
}

TEST(Paths, PortableFileBesideTheExecutableWinsWhenItExists)
{
    EXPECT_EQ(PortableSettingsPath("/opt/v/vantroo"), "/opt/v/vantroo.INI");
    EXPECT_EQ(PortableSettingsPath("/opt/v/vantroo.bin"), "/opt/v/vantroo.INI");
    EXPECT_EQ(PortableSettingsPath("/opt/v.d/vantroo"), "/opt/v.d/vantroo.INI");

    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    const std::string exe = dir / "vantroo";
    EXPECT_EQ(SettingsFilePath(exe), dir / "cfg/vantroo/vantroo.ini");
    std::ofstream(dir / "vantroo.INI") << "";
    EXPECT_EQ(SettingsFilePath(exe), dir / "vantroo.INI");
    EXPECT_EQ(AutostartEntryPath(), dir / "cfg/autostart/com.example.vantroo.desktop");
    EXPECT_EQ(FormerAutostartEntryPath(), dir / "cfg/autostart/vantroo.desktop");
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ::setenv("HOME", dir.path.c_str(), 1);
    EXPECT_EQ(ConfigHome(), dir / ".config");
}

TEST(Paths, HelpDocumentBesideTheExecutableFirstThenInstalledWithIt)
{
    // An installed tree under a prefix of its own: PREFIX/bin and PREFIX/share.
    TempDir dir;
    const std::string bin = dir / "opt/tools/bin";
    const std::string beside = bin + "/help/help_index.html";
    const std::string installed = dir / "opt/tools/share/vantroo/help/help_index.html";
    const auto touch = [](const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "";
    };
    fs::create_directories(bin);
    EXPECT_EQ(HelpDocumentPath(bin), "");
    touch(installed);
    EXPECT_EQ(HelpDocumentPath(bin), installed);
    touch(beside);
    EXPECT_EQ(HelpDocumentPath(bin), beside);
    // A folder of that name is no document.
    fs::remove(beside);
    fs::remove(installed);
    fs::create_directories(installed);
    EXPECT_EQ(HelpDocumentPath(bin), "");
}

TEST(AutostartEntry, WrittenWhenOnRemovedWhenOffAndRefusedWritesReported)
{
    TempDir dir;
    AutostartEntry entry(dir / "autostart/vantroo.desktop", "/opt/my apps/vantroo");
    entry.Write();
    EXPECT_NE(Slurp(dir / "autostart/vantroo.desktop").find("Exec=\"/opt/my apps/vantroo\" tray"),
              std::string::npos);
    entry.Remove();
    EXPECT_FALSE(fs::exists(dir / "autostart/vantroo.desktop"));
    entry.Remove();  // nothing there: silent

    // The folder cannot be made: silent, as a store that cannot be opened.
    std::ofstream(dir / "blocked") << "";
    AutostartEntry noFolder(dir / "blocked/autostart/vantroo.desktop", "/v");
    EXPECT_NO_THROW(noFolder.Write());

    // The folder is there but the entry cannot be replaced: reported.
    fs::create_directories(dir / "autostart/vantroo.desktop/x");
    try {
        entry.Write();
        FAIL() << "no error";
    } catch (const VantrooError& error) {
        EXPECT_EQ(ErrorReportText(error.what()), "Failed to set data for 'Vantroo'");
    }
}

TEST(AutostartEntry, AnEntryUnderTheFormerNameIsMovedOnlyWhenItIsVantroosOwn)
{
    TempDir dir;
    const std::string entryPath = dir / "autostart/com.example.vantroo.desktop";
    const std::string former = dir / "autostart/vantroo.desktop";
    fs::create_directories(dir / "autostart");
    const struct {
        const char* name;
        std::string formerText;
        bool removed;
    } cases[] = {
        {"written by an older Vantroo", AutostartDesktopEntry("/usr/bin/vantroo"), true},
        {"the same with CRLF line ends",
         "[Desktop Entry]\r\nName=Vantroo\r\nExec=\"/opt/v/vantroo\" tray\r\n", true},
        {"the user's own entry of that name", "[Desktop Entry]\nName=Vantroo\nExec=vantroo --settings\n", false},
        {"another program's", "[Desktop Entry]\nName=Other\nExec=other tray\n", false},
        {"Vantroo's keys only in another group", "[Desktop Action x]\nName=Vantroo\nExec=v tray\n", false},
    };
    for (const auto& c : cases) {
        for (const bool on : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (on ? ", option on" : ", option off"));
            std::ofstream(former) << c.formerText;
            AutostartEntry entry(entryPath, "/usr/bin/vantroo", former);
            if (on)
                entry.Write();
            else
                entry.Remove();
            EXPECT_EQ(fs::exists(entryPath), on);
            EXPECT_EQ(fs::exists(former), !c.removed);
            if (!c.removed) {
                EXPECT_EQ(Slurp(former), c.formerText);
            }
        }
    }
    // A refused write keeps the former entry: the session still starts Vantroo.
    fs::remove(entryPath);
    fs::create_directories(entryPath + "/x");
    std::ofstream(former) << AutostartDesktopEntry("/usr/bin/vantroo");
    AutostartEntry blocked(entryPath, "/usr/bin/vantroo", former);
    EXPECT_THROW(blocked.Write(), VantrooError);
    EXPECT_TRUE(fs::exists(former));
}

TEST(Collation, UserOrderIgnoresCaseAndFollowsTheAlphabet)
{
    const auto compare = LocaleCompare("en_US.UTF-8");
    EXPECT_LT(compare("/srv/apps", "/srv/Books"), 0);  // byte order would put "B" first
    EXPECT_EQ(compare("/srv/Data", "/srv/data"), 0);
    EXPECT_LT(compare("/srv/data", "/srv/Daten"), 0);
    EXPECT_NE(compare("/srv/resume", "/srv/résumé"), 0);  // accents still count

    ShortcutTable table(compare);
    for (const char* p : {"/srv/Books", "/srv/apps", "/srv/éclair", "/srv/Zoo", "/srv/eclair"})
        table.Add(std::make_unique<FolderShortcut>(p, 0));
    std::vector<std::string> order;
    for (int i = 0; i < table.Count(); ++i)
        order.push_back(table.Path(i));
    EXPECT_EQ(order, (std::vector<std::string>{"/srv/apps", "/srv/Books", "/srv/eclair", "/srv/éclair", "/srv/Zoo"}));

    // Swedish sorts "ö" after "z".
    EXPECT_GT(LocaleCompare("sv_SE")("/ö", "/z"), 0);
    EXPECT_LT(LocaleCompare("C")("/ö", "/z"), 0);
}
