// The installer (VANTROO_SETUP) installs for the user without elevation,
// and its uninstaller, run while Vantroo runs, takes everything it added
// away again, with every start-up value that starts this copy, leaving the
// user's settings. A silent install over a running copy starts it again.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

const wchar_t kVerbKey[] = L"Software\\Classes\\Directory\\shell\\Vantroo.AddFolderShortcut";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantroo";
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

fs::path KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    fs::path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path)))
        result = path;
    ::CoTaskMemFree(path);
    return result;
}

std::wstring StringValue(const wchar_t* subKey, const wchar_t* name, HKEY root = HKEY_CURRENT_USER)
{
    wchar_t data[1024] = {};
    DWORD size = sizeof data;
    if (::RegGetValueW(root, subKey, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return data;
}

void SetStringValue(HKEY root, const wchar_t* subKey, const wchar_t* name, const std::wstring& value)
{
    ASSERT_EQ(::RegSetKeyValueW(root, subKey, name, REG_SZ, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void DeleteValue(HKEY root, const wchar_t* subKey, const wchar_t* name)
{
    ::RegDeleteKeyValueW(root, subKey, name);
}

bool KeyExists(const wchar_t* subKey)
{
    HKEY key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// Runs a program to its end; its exit code, or -1.
long RunProgram(const std::wstring& program, const std::wstring& arguments, HANDLE* keep = nullptr)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &info)) {
        ADD_FAILURE() << "cannot start the program: error " << ::GetLastError();
        return -1;
    }
    ::CloseHandle(info.hThread);
    if (keep) {
        *keep = info.hProcess;
        return 0;
    }
    DWORD code = DWORD(-1);
    if (::WaitForSingleObject(info.hProcess, 60000) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hProcess);
    return long(code);
}

bool WaitFor(const std::function<bool()>& done, int milliseconds = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::wstring SetupProgram()
{
    const char* setupVariable = std::getenv("VANTROO_SETUP");
    if (!setupVariable)
        return {};
    std::wstring setup(setupVariable, setupVariable + std::strlen(setupVariable));
    if (setup[0] == L'/') {
        for (auto& c : setup)
            c = c == L'/' ? L'\\' : c;
        setup = L"Z:" + setup;
    }
    return setup;
}

fs::path InstallFolder()
{
    return KnownFolder(FOLDERID_LocalAppData) / L"Programs" / L"Vantroo";
}

// The process of Vantroo's window, or 0 without one.
DWORD VantrooProcess()
{
    const HWND window = ::FindWindowW(L"TVantrooMainForm", nullptr);
    DWORD pid = 0;
    if (window)
        ::GetWindowThreadProcessId(window, &pid);
    return pid;
}

fs::path ProcessImage(DWORD pid)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return {};
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const bool got = ::QueryFullProcessImageNameW(process, 0, path, &size);
    ::CloseHandle(process);
    return got ? fs::path(path) : fs::path();
}

// The sizes of the files below folder, in KB rounded up.
unsigned long long FolderKilobytes(const fs::path& folder)
{
    unsigned long long bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            bytes += entry.file_size();
    return (bytes + 1023) / 1024;
}

TEST(Installer, InstallsForTheUserAndUninstallsCleanlyWhileVantrooRuns)
{
    const std::wstring setup = SetupProgram();
    ASSERT_FALSE(setup.empty()) << "VANTROO_SETUP is not set";

    // Asks for no elevation: its manifest runs it as the user who starts it.
    std::ifstream in(fs::path(setup), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_NE(bytes.str().find("level=\"asInvoker\""), std::string::npos);

    const fs::path folder = InstallFolder();
    const fs::path link = KnownFolder(FOLDERID_Programs) / L"Vantroo.lnk";
    const fs::path settings = KnownFolder(FOLDERID_RoamingAppData) / L"Vantroo" / L"vantroo.ini";
    std::error_code ignored;
    fs::remove(settings, ignored);

    ASSERT_EQ(RunProgram(setup, L"/S"), 0);
    for (const fs::path& file : {folder / L"vantroo.exe", folder / L"help" / L"help_index.html",
                                 folder / L"README.txt", folder / L"uninstall.exe", link})
        EXPECT_TRUE(fs::exists(file)) << file.string();
    // The help page is Windows' own.
    std::ostringstream help;
    help << std::ifstream(folder / L"help" / L"help_index.html", std::ios::binary).rdbuf();
    EXPECT_NE(help.str().find("%APPDATA%\\Vantroo\\vantroo.ini"), std::string::npos);
    EXPECT_EQ(help.str().find("XDG_CONFIG_HOME"), std::string::npos);
    const std::wstring exe = (folder / L"vantroo.exe").wstring();
    EXPECT_EQ(StringValue(kVerbKey, nullptr), L"Add Folder Shortcut\x2026");
    EXPECT_EQ(StringValue((std::wstring(kVerbKey) + L"\\command").c_str(), nullptr),
              L"\"" + exe + L"\" --new-shortcut \"%1\"");
    EXPECT_EQ(StringValue(kUninstallKey, L"DisplayName"), L"Orbelle Vantroo");
    EXPECT_EQ(StringValue(kUninstallKey, L"UninstallString"), L"\"" + (folder / L"uninstall.exe").wstring() + L"\"");
    // Apps and Features shows the size of what was installed (in KB).
    DWORD estimated = 0;
    DWORD estimatedSize = sizeof estimated;
    EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, L"EstimatedSize", RRF_RT_REG_DWORD, nullptr, &estimated,
                             &estimatedSize),
              ERROR_SUCCESS);
    const unsigned long long installed = FolderKilobytes(folder);
    EXPECT_GE(estimated + 4ull, installed);
    EXPECT_LE(estimated, installed + 4ull);

    // The installed copy runs, with its settings in the user's folder. Closed
    // by the uninstaller, it saves and writes its start-up value: under
    // the machine's key, which Wine lets every user write (an administrator's
    // copy on Windows), and none under the user's.
    HANDLE vantroo = nullptr;
    ASSERT_EQ(RunProgram(exe, L"tray", &vantroo), 0);
    ASSERT_TRUE(WaitFor([] { return ::FindWindowW(L"TVantrooMainForm", nullptr) != nullptr; }));

    // The uninstaller hands over to a copy of itself and returns at once.
    ASSERT_EQ(RunProgram((folder / L"uninstall.exe").wstring(), L"/S"), 0);
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(folder); })) << "the program's folder is still there";
    EXPECT_EQ(::WaitForSingleObject(vantroo, 10000), WAIT_OBJECT_0) << "Vantroo was not closed";
    DWORD code = 1;
    ::GetExitCodeProcess(vantroo, &code);
    EXPECT_EQ(code, 0u);
    ::CloseHandle(vantroo);
    EXPECT_FALSE(fs::exists(link));
    EXPECT_FALSE(KeyExists(kVerbKey));
    EXPECT_FALSE(KeyExists(kUninstallKey));
    EXPECT_EQ(StringValue(kRunKey, L"Vantroo"), L"<missing>");
    EXPECT_EQ(StringValue(kRunKey, L"Vantroo", HKEY_LOCAL_MACHINE), L"<missing>");
    // Closed through its close path, Vantroo saved; the settings stay.
    EXPECT_TRUE(fs::exists(settings));
    fs::remove_all(settings.parent_path(), ignored);
}

TEST(Installer, UninstallLeavesTheStartUpValuesOfAnotherCopy)
{
    const std::wstring setup = SetupProgram();
    ASSERT_FALSE(setup.empty()) << "VANTROO_SETUP is not set";
    const fs::path folder = InstallFolder();
    ASSERT_EQ(RunProgram(setup, L"/S"), 0);
    const std::wstring other = L"\"C:\\Tools\\Vantroo\\vantroo.exe\" tray";
    SetStringValue(HKEY_LOCAL_MACHINE, kRunKey, L"Vantroo", other);
    SetStringValue(HKEY_CURRENT_USER, kRunKey, L"Vantroo", other);

    ASSERT_EQ(RunProgram((folder / L"uninstall.exe").wstring(), L"/S"), 0);
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(folder); })) << "the program's folder is still there";
    EXPECT_EQ(StringValue(kRunKey, L"Vantroo", HKEY_LOCAL_MACHINE), other);
    EXPECT_EQ(StringValue(kRunKey, L"Vantroo"), other);
    DeleteValue(HKEY_LOCAL_MACHINE, kRunKey, L"Vantroo");
    DeleteValue(HKEY_CURRENT_USER, kRunKey, L"Vantroo");
}

// The installer's wizard: a dialog whose title begins with the caption.
HWND WaitForWizard()
{
    HWND found = nullptr;
    WaitFor([&] {
        for (HWND w = ::FindWindowW(L"#32770", nullptr); w; w = ::FindWindowExW(nullptr, w, L"#32770", nullptr)) {
            wchar_t title[256] = {};
            ::GetWindowTextW(w, title, 256);
            static const wchar_t kWizardTitle[] = L"Orbelle Vantroo 1.3.1.2 Setup";
            if (::wcsncmp(title, kWizardTitle, std::size(kWizardTitle) - 1) == 0)
                return (found = w) != nullptr;
        }
        return false;
    });
    return found;
}

struct ChildSearch {
    const wchar_t* ClassName;
    const std::wstring& Text;
    HWND Found;
};

// A window procedure's calling convention, which a lambda does not have on
// 32-bit Windows.
BOOL CALLBACK MatchChild(HWND child, LPARAM parameter)
{
    auto& search = *reinterpret_cast<ChildSearch*>(parameter);
    wchar_t name[64] = {}, caption[256] = {};
    ::GetClassNameW(child, name, 64);
    ::GetWindowTextW(child, caption, 256);
    if (_wcsicmp(name, search.ClassName) == 0 && search.Text == caption) {
        search.Found = child;
        return FALSE;
    }
    return TRUE;
}

// The child of dialog (at any depth) with the given class and text.
HWND ChildWithText(HWND dialog, const wchar_t* className, const std::wstring& text)
{
    ChildSearch search{className, text, nullptr};
    ::EnumChildWindows(dialog, MatchChild, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

TEST(Installer, ItsLastPageOffersToStartVantrooAndStartsItsWindow)
{
    const std::wstring setup = SetupProgram();
    ASSERT_FALSE(setup.empty()) << "VANTROO_SETUP is not set";
    const fs::path folder = InstallFolder();
    const fs::path settings = KnownFolder(FOLDERID_RoamingAppData) / L"Vantroo" / L"vantroo.ini";
    std::error_code ignored;
    ASSERT_EQ(VantrooProcess(), 0u);

    HANDLE installer = nullptr;
    ASSERT_EQ(RunProgram(setup, L"", &installer), 0);
    const HWND wizard = WaitForWizard();
    ASSERT_TRUE(wizard) << "no installer window";
    // The folder page: Install (the wizard's button 1). The files go in,
    // then the last page comes by itself.
    ::SendMessageW(::GetDlgItem(wizard, 1), BM_CLICK, 0, 0);
    HWND start = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (start = ChildWithText(wizard, L"Button", L"Start Vantroo")) != nullptr; }))
        << "the last page offers no start";
    EXPECT_EQ(::SendMessageW(start, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(VantrooProcess(), 0u) << "started before the user finished";
    ::SendMessageW(::GetDlgItem(wizard, 1), BM_CLICK, 0, 0);  // Finish
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(wizard); })) << "the wizard did not close";

    // A first start: the installed program, with its window.
    DWORD started = 0;
    EXPECT_TRUE(WaitFor([&] { return (started = VantrooProcess()) != 0; })) << "Vantroo was not started";
    if (started) {
        EXPECT_TRUE(fs::equivalent(ProcessImage(started), folder / L"vantroo.exe", ignored));
        EXPECT_TRUE(WaitFor([] { return ::IsWindowVisible(::FindWindowW(L"TVantrooMainForm", nullptr)) != FALSE; }));
    }

    ASSERT_EQ(RunProgram((folder / L"uninstall.exe").wstring(), L"/S"), 0);
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(folder); })) << "the program's folder is still there";
    EXPECT_TRUE(WaitFor([] { return VantrooProcess() == 0; })) << "the started copy was not closed";
    // Under Wine the wizard's process stays on after its window has closed,
    // whether or not it started Vantroo.
    ::TerminateProcess(installer, 0);
    ::CloseHandle(installer);
    fs::remove_all(settings.parent_path(), ignored);
}

TEST(Installer, SilentInstallOverARunningCopyStartsItAgainInTheTray)
{
    const std::wstring setup = SetupProgram();
    ASSERT_FALSE(setup.empty()) << "VANTROO_SETUP is not set";
    const fs::path folder = InstallFolder();
    const fs::path settings = KnownFolder(FOLDERID_RoamingAppData) / L"Vantroo" / L"vantroo.ini";
    std::error_code ignored;
    ASSERT_EQ(RunProgram(setup, L"/S"), 0);
    // A silent install with no copy running starts none.
    EXPECT_EQ(VantrooProcess(), 0u);

    HANDLE first = nullptr;
    ASSERT_EQ(RunProgram((folder / L"vantroo.exe").wstring(), L"tray", &first), 0);
    ASSERT_TRUE(WaitFor([] { return VantrooProcess() != 0; }));
    const DWORD firstPid = ::GetProcessId(first);

    // The update closes the running copy, which saves and ends...
    ASSERT_EQ(RunProgram(setup, L"/S"), 0);
    EXPECT_EQ(::WaitForSingleObject(first, 10000), WAIT_OBJECT_0) << "the running copy was not closed";
    DWORD code = 1;
    ::GetExitCodeProcess(first, &code);
    EXPECT_EQ(code, 0u);
    ::CloseHandle(first);
    // ... and the installed program runs again, in the tray: no window shown.
    DWORD again = 0;
    EXPECT_TRUE(WaitFor([&] { again = VantrooProcess(); return again != 0 && again != firstPid; }))
        << "Vantroo was not started again";
    if (again) {
        EXPECT_TRUE(fs::equivalent(ProcessImage(again), folder / L"vantroo.exe", ignored)) << ProcessImage(again);
        EXPECT_FALSE(::IsWindowVisible(::FindWindowW(L"TVantrooMainForm", nullptr)));
    }

    ASSERT_EQ(RunProgram((folder / L"uninstall.exe").wstring(), L"/S"), 0);
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(folder); })) << "the program's folder is still there";
    EXPECT_TRUE(WaitFor([] { return VantrooProcess() == 0; })) << "the restarted copy was not closed";
    fs::remove_all(settings.parent_path(), ignored);
}

}  // namespace
