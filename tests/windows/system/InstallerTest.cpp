// The installer (VANTROO_SETUP) installs for the user without elevation,
// and its uninstaller, run while Vantroo runs, takes everything it added
// away again, leaving the user's settings.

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

fs::path KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    fs::path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path)))
        result = path;
    ::CoTaskMemFree(path);
    return result;
}

std::wstring StringValue(const wchar_t* subKey, const wchar_t* name)
{
    wchar_t data[1024] = {};
    DWORD size = sizeof data;
    if (::RegGetValueW(HKEY_CURRENT_USER, subKey, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return data;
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

TEST(Installer, InstallsForTheUserAndUninstallsCleanlyWhileVantrooRuns)
{
    const char* setupVariable = std::getenv("VANTROO_SETUP");
    ASSERT_TRUE(setupVariable) << "VANTROO_SETUP is not set";
    std::wstring setup(setupVariable, setupVariable + std::strlen(setupVariable));
    if (setup[0] == L'/') {
        for (auto& c : setup)
            c = c == L'/' ? L'\\' : c;
        setup = L"Z:" + setup;
    }

    // Asks for no elevation: its manifest runs it as the user who starts it.
    std::ifstream in(fs::path(setup), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_NE(bytes.str().find("level=\"asInvoker\""), std::string::npos);

    const fs::path folder = KnownFolder(FOLDERID_LocalAppData) / L"Programs" / L"Vantroo";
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

    // The installed copy runs, with its settings in the user's folder.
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
    EXPECT_EQ(StringValue(L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Vantroo"), L"<missing>");
    // Closed through its close path, Vantroo saved; the settings stay.
    EXPECT_TRUE(fs::exists(settings));
    fs::remove_all(settings.parent_path(), ignored);
}

}  // namespace
