// The Windows services against the system's own calls (Wine's here): text
// encodings, the settings file, the instance mutex, the registry entries,
// paths, collation and the folder test.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/win32/Collation.h"
#include "platform/win32/CopyData.h"
#include "platform/win32/ExplorerVerb.h"
#include "platform/win32/FileStorage.h"
#include "platform/win32/FolderShell.h"
#include "platform/win32/InstanceMutex.h"
#include "platform/win32/Paths.h"
#include "platform/win32/RunEntry.h"
#include "platform/win32/Text.h"

#include "TempFiles.h"

namespace vantroo {
namespace {

constexpr unsigned kWestern = 1252;
// "C:\Müll" in UTF-8 and in Windows-1252; a Cyrillic path 1252 cannot hold.
const std::string kUmlautUtf8 = "C:\\M\xC3\xBCll";
const std::string kUmlautAnsi = "C:\\M\xFCll";
const std::string kCyrillicUtf8 = "C:\\\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5";

TEST(FileStorage, WritesAtomicallyAndReadsBack)
{
    TempFolder folder;
    Win32FileStorage storage;
    const std::string path = folder / "new\\deeper\\vantroo.ini";
    EXPECT_FALSE(storage.Read(path).has_value());

    const std::string text = "[Options]\r\nWarnWeakKey=1\r\n[Shortcuts]\r\n0Path=" + kCyrillicUtf8 + "\r\n";
    storage.Write(path, text);
    EXPECT_EQ(storage.Read(path), text);
    // Written as UTF-16, for the path the ANSI code page lacks, it stays so.
    storage.Write(path, "[Options]\r\n");
    EXPECT_EQ(ReadBytes(path), std::string("\xFF\xFE[\0O\0p\0t\0i\0o\0n\0s\0]\0\r\0\n\0", 24));
    EXPECT_FALSE(Exists(path + ".new"));
    // A file begun anew is ANSI.
    storage.Write(folder / "other.ini", "[Options]\r\n");
    EXPECT_EQ(ReadBytes(folder / "other.ini"), "[Options]\r\n");
}

TEST(FileStorage, ReadOnlyFileIsRefusedAndKept)
{
    TempFolder folder;
    const std::string path = folder / "vantroo.ini";
    WriteBytes(path, "[Options]\r\nConfirmExit=0\r\n");
    ::SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_READONLY);

    Win32FileStorage storage;
    try {
        storage.Write(path, "[Options]\r\n");
        ADD_FAILURE() << "the write was not refused";
    } catch (const VantrooError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
    }
    EXPECT_EQ(ReadBytes(path), "[Options]\r\nConfirmExit=0\r\n");
    ::SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Paths, SettingsFileBesideTheExecutableOnlyWhenItExists)
{
    struct Case {
        const char* executable;
        const char* ini;
    } cases[] = {
        {"C:\\Tools\\vantroo.exe", "C:\\Tools\\vantroo.INI"},
        {"C:\\Tools\\Vantroo.EXE", "C:\\Tools\\Vantroo.INI"},
        {"C:\\Tools\\vantroo", "C:\\Tools\\vantroo.INI"},
        {"C:\\v1.3\\vantroo", "C:\\v1.3\\vantroo.INI"},
        {"C:\\Tools\\vantroo.old.exe", "C:\\Tools\\vantroo.old.INI"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortableSettingsPath(c.executable), c.ini) << c.executable;

    TempFolder folder;
    const std::string executable = folder / "vantroo.exe";
    EXPECT_EQ(SettingsFilePath(executable, "C:\\AppData"), "C:\\AppData\\Vantroo\\vantroo.ini");
    EXPECT_EQ(SettingsFilePath(executable, ""), folder / "vantroo.INI");
    WriteBytes(folder / "vantroo.INI", "");
    EXPECT_EQ(SettingsFilePath(executable, "C:\\AppData"), folder / "vantroo.INI");
    EXPECT_FALSE(RoamingAppDataFolder().empty());
}

TEST(InstanceMutex, OnlyTheFirstHolderOfTheNameRunsUntilItEnds)
{
    const std::string name = "VantrooTest-" + std::to_string(::GetCurrentProcessId());
    {
        InstanceMutex first;
        EXPECT_TRUE(first.Acquire(name));
        InstanceMutex second;
        EXPECT_FALSE(second.Acquire(name));
    }
    InstanceMutex later;
    EXPECT_TRUE(later.Acquire(name));

    // A name another kind of object holds counts as a running copy.
    const std::string eventName = name + "-event";
    HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, Widen(eventName).c_str());
    InstanceMutex blocked;
    EXPECT_FALSE(blocked.Acquire(eventName));
    ::CloseHandle(event);
}

TEST(Collation, CaseIgnoredInTheUsersAlphabeticalOrder)
{
    const auto compare = UserLocaleCompare();
    EXPECT_EQ(compare("C:\\data", "C:\\Data"), 0);
    EXPECT_LT(compare("C:\\apps", "C:\\Books"), 0);
    EXPECT_GT(compare("C:\\Books", "C:\\apps"), 0);
    // a < ä < B, not the order of the code points.
    EXPECT_LT(compare("a", "\xC3\xA4"), 0);
    EXPECT_LT(compare("\xC3\xA4", "B"), 0);
}

TEST(FolderShell, OnlyAnExistingFolderIsAFolder)
{
    TempFolder folder;
    WriteBytes(folder / "file.txt", "x");
    ::CreateDirectoryW(Widen(folder / kCyrillicUtf8.substr(3)).c_str(), nullptr);
    Win32FolderShell shell;
    EXPECT_TRUE(shell.IsFolder(folder.Path()));
    EXPECT_TRUE(shell.IsFolder(folder / kCyrillicUtf8.substr(3)));
    EXPECT_FALSE(shell.IsFolder(folder / "file.txt"));
    EXPECT_FALSE(shell.IsFolder(folder / "missing"));
    EXPECT_FALSE(shell.IsFolder(""));
}

// Registry keys of the test under HKCU\Software\VantrooTest, removed after.
class RegistryTest : public ::testing::Test {
protected:
    const std::wstring kBase = L"Software\\VantrooTest";
    void SetUp() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kBase.c_str()); }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kBase.c_str()); }
    void CreateKey(const std::wstring& subKey)
    {
        HKEY key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    // The value's raw data, or nullopt when it is missing.
    std::optional<std::wstring> Value(HKEY root, const std::wstring& subKey, const wchar_t* name,
                                      DWORD* type = nullptr)
    {
        wchar_t data[1024];
        DWORD size = sizeof data;
        DWORD valueType = 0;
        if (::RegGetValueW(root, subKey.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &valueType, data, &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        if (type)
            *type = valueType;
        return std::wstring(data, size / sizeof(wchar_t));
    }
};

TEST_F(RegistryTest, RunEntryGoesToTheMachineKeyOrElseTheUsersAndLeavesBoth)
{
    const std::wstring machine = kBase + L"\\Machine\\Run";
    const std::wstring user = kBase + L"\\User\\Run";
    const std::string executable = "C:\\Program Files\\Vantroo\\" + kCyrillicUtf8.substr(3) + ".exe";
    const std::wstring data = Widen("\"" + executable + "\" tray") + L'\0';  // stored with its zero
    RunEntry entry(executable, {HKEY_CURRENT_USER, machine}, {HKEY_CURRENT_USER, user});

    // The machine key cannot be opened (here: it does not exist; it is never
    // created): the user's key takes the value.
    entry.Write();
    EXPECT_EQ(Value(HKEY_CURRENT_USER, user, L"Vantroo"), data);

    // Once the machine key opens, the value goes there and leaves the user's.
    CreateKey(machine);
    DWORD type = 0;
    entry.Write();
    EXPECT_EQ(Value(HKEY_CURRENT_USER, machine, L"Vantroo", &type), data);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_FALSE(Value(HKEY_CURRENT_USER, user, L"Vantroo"));

    // Off: removed from both, silently also where it is missing.
    entry.Write();
    ::RegSetKeyValueW(HKEY_CURRENT_USER, user.c_str(), L"Vantroo", REG_SZ, L"x", 4);
    entry.Remove();
    EXPECT_FALSE(Value(HKEY_CURRENT_USER, machine, L"Vantroo"));
    EXPECT_FALSE(Value(HKEY_CURRENT_USER, user, L"Vantroo"));
    entry.Remove();
}

TEST_F(RegistryTest, ExplorerVerbInstallsAndRemovesForTheUser)
{
    const std::string executable = "C:\\Tools\\vantroo.exe";
    EXPECT_EQ(ExplorerVerbCommand(executable), "\"C:\\Tools\\vantroo.exe\" --new-shortcut \"%1\"");
    std::string error;
    ASSERT_TRUE(InstallExplorerVerb(executable, &error)) << error;
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kExplorerVerbKey, nullptr), Widen("Add Folder Shortcut\xE2\x80\xA6") + L'\0');
    EXPECT_EQ(Value(HKEY_CURRENT_USER, std::wstring(kExplorerVerbKey) + L"\\command", nullptr),
              Widen(ExplorerVerbCommand(executable)) + L'\0');
    ASSERT_TRUE(RemoveExplorerVerb(&error)) << error;
    EXPECT_FALSE(Value(HKEY_CURRENT_USER, kExplorerVerbKey, nullptr));
    EXPECT_TRUE(RemoveExplorerVerb(&error));
}

TEST(CopyData, AnsiBlocksAsTheOriginalSentThemUtf8WithItsMarker)
{
    const CopyDataBlock ansi = EncodeCopyDataPath(kUmlautUtf8, kWestern);
    EXPECT_EQ(ansi.Data, 0u);
    EXPECT_EQ(ansi.Bytes, kUmlautAnsi + '\0');
    const CopyDataBlock utf8 = EncodeCopyDataPath(kCyrillicUtf8, kWestern);
    EXPECT_EQ(utf8.Data, kCopyDataUtf8);
    EXPECT_EQ(utf8.Bytes, kCyrillicUtf8 + '\0');

    EXPECT_EQ(DecodeCopyDataPath(0, ansi.Bytes.data(), ansi.Bytes.size(), kWestern), kUmlautUtf8);
    EXPECT_EQ(DecodeCopyDataPath(kCopyDataUtf8, utf8.Bytes.data(), utf8.Bytes.size(), kWestern), kCyrillicUtf8);
    // Never read beyond the block; a block without a zero is taken whole.
    const char noZero[] = {'C', ':', '\\', 'x', 'y'};
    EXPECT_EQ(DecodeCopyDataPath(0, noZero, 4, kWestern), "C:\\x");
    EXPECT_EQ(DecodeCopyDataPath(0, "C:\\a\0junk", 9, kWestern), "C:\\a");
    EXPECT_EQ(DecodeCopyDataPath(0, nullptr, 12, kWestern), "");
}

}  // namespace
}  // namespace vantroo
