#pragma once
// The real vantroo.exe driven from outside with the system's own calls, for
// the system and fault tests: keys pressed with SendInput, folders seen
// through a recorder registered as the shell's "explore" command, windows
// and message boxes found by class and caption and driven through their
// controls.
//
// VANTROO_EXE and VANTROO_RECORDER name the programs (Unix paths under Wine
// are taken as the Z: drive). Each test runs its own copy of vantroo.exe,
// with a settings file beside it, in a folder of its own.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vantroo_harness {

namespace fs = std::filesystem;

inline constexpr WORD kCtrlAlt = 0xC000;  // the modifier bits of a shortcut code
inline const std::wstring kCyrillic = L"\x0414\x0430\x043D\x043D\x044B\x0435";

inline std::string Utf8(const std::wstring& wide)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), int(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

// The text in the ANSI code page, or "" when it cannot hold it.
inline std::string Ansi(const std::wstring& wide)
{
    BOOL lossy = FALSE;
    const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), int(wide.size()), nullptr, 0,
                                        nullptr, &lossy);
    std::string text(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), int(wide.size()), text.data(), n, nullptr,
                          &lossy);
    return lossy ? std::string() : text;
}

inline std::wstring WindowsPath(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value)
        return {};
    std::wstring path(value, value + std::strlen(value));
    if (!path.empty() && path[0] == L'/') {
        for (auto& c : path)
            c = c == L'/' ? L'\\' : c;
        path = L"Z:" + path;
    }
    return path;
}

inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline void Key(WORD vk, bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ::SendInput(1, &input, sizeof input);
}

inline void PressCtrlAlt(WORD vk, int holdMs = 0)
{
    Key(VK_CONTROL, true);
    Key(VK_MENU, true);
    Key(vk, true);
    // Held: the autorepeat's key-downs at its usual pace.
    for (int elapsed = 0; elapsed < holdMs; elapsed += 33) {
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
        Key(vk, true);
    }
    Key(vk, false);
    Key(VK_MENU, false);
    Key(VK_CONTROL, false);
}

// True while some program holds Ctrl+Alt+vk.
inline bool CtrlAltHeld(WORD vk)
{
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const bool free = ::RegisterHotKey(window, 1, MOD_CONTROL | MOD_ALT, vk);
    if (free)
        ::UnregisterHotKey(window, 1);
    ::DestroyWindow(window);
    return !free;
}

struct Window {
    HWND Handle = nullptr;
    std::wstring Text;  // a message box's text
};

// Calls visit for each top-level window (or each child of parent) until it
// answers false. Callbacks are stdcall functions on i686, which no lambda
// converts to: this one forwards to a callable.
inline BOOL CALLBACK VisitWindow(HWND hwnd, LPARAM visitor)
{
    return (*reinterpret_cast<const std::function<bool(HWND)>*>(visitor))(hwnd) ? TRUE : FALSE;
}
inline void EachWindow(const std::function<bool(HWND)>& visit, HWND parent = nullptr)
{
    if (parent)
        ::EnumChildWindows(parent, VisitWindow, reinterpret_cast<LPARAM>(&visit));
    else
        ::EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&visit));
}

// A visible top-level window of the process with this class and caption.
// process 0: a window of any process.
inline Window FindWindowOf(DWORD process, const std::wstring& className, const std::wstring& caption)
{
    Window window;
    EachWindow([&](HWND hwnd) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hwnd, &owner);
        wchar_t name[256] = {}, text[256] = {};
        ::GetClassNameW(hwnd, name, 256);
        ::GetWindowTextW(hwnd, text, 256);
        if ((owner == process || process == 0) && ::IsWindowVisible(hwnd) && className == name && caption == text) {
            window.Handle = hwnd;
            return false;
        }
        return true;
    });
    if (HWND label = window.Handle ? ::GetDlgItem(window.Handle, 0xFFFF) : nullptr) {
        wchar_t text[2048] = {};
        ::GetWindowTextW(label, text, 2048);
        window.Text = text;
    }
    return window;
}

inline Window WaitForWindow(DWORD process, const std::wstring& className, const std::wstring& caption)
{
    Window window;
    WaitFor([&] { return (window = FindWindowOf(process, className, caption)).Handle != nullptr; });
    return window;
}

inline Window WaitForBox(DWORD process)
{
    return WaitForWindow(process, L"#32770", L"Vantroo");
}

inline void Click(HWND dialog, int id)
{
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

class Process {
public:
    Process(const std::wstring& executable, const std::wstring& arguments)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring commandLine = L"\"" + executable + L"\" " + arguments;
        if (!::CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &FInfo))
            ADD_FAILURE() << "cannot start " << Utf8(executable) << ": " << ::GetLastError();
    }
    ~Process()
    {
        if (!FInfo.hProcess)
            return;
        if (Running())
            ::TerminateProcess(FInfo.hProcess, 99);
        ::WaitForSingleObject(FInfo.hProcess, 5000);
        ::CloseHandle(FInfo.hProcess);
        ::CloseHandle(FInfo.hThread);
    }
    DWORD Id() const { return FInfo.dwProcessId; }
    bool Running() const { return ::WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit code once it has ended within the time; -1 otherwise.
    long WaitForExit(int milliseconds = 10000) const
    {
        if (::WaitForSingleObject(FInfo.hProcess, DWORD(milliseconds)) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(FInfo.hProcess, &code);
        return long(code);
    }

private:
    PROCESS_INFORMATION FInfo{};
};

class VantrooSystem : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The recorder shows which folder the shell was asked to explore.
        HKEY key;
        ::RegCreateKeyExW(HKEY_CLASSES_ROOT, kExploreCommand, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        wchar_t old[1024] = {};
        DWORD size = sizeof old;
        if (::RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS)
            SavedExploreCommand = old;
        const std::wstring command = L"\"" + WindowsPath("VANTROO_RECORDER") + L"\" \"%1\"";
        ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                         DWORD((command.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    }
    static void TearDownTestSuite()
    {
        ::RegSetKeyValueW(HKEY_CLASSES_ROOT, kExploreCommand, nullptr, REG_SZ, SavedExploreCommand.c_str(),
                          DWORD((SavedExploreCommand.size() + 1) * sizeof(wchar_t)));
    }

    void SetUp() override
    {
        const std::wstring source = WindowsPath("VANTROO_EXE");
        ASSERT_FALSE(source.empty()) << "VANTROO_EXE is not set";
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        FFolder = fs::path(temp) / (L"vantroo-system-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(FCounter++));
        fs::create_directories(FFolder);
        FExe = FFolder / L"vantroo.exe";
        ASSERT_TRUE(::CopyFileW(source.c_str(), FExe.c_str(), FALSE)) << ::GetLastError();
        FIni = FFolder / L"vantroo.INI";
        FRecord = FFolder / L"explored.txt";
        ::SetEnvironmentVariableW(L"VANTROO_RECORD", FRecord.c_str());
        ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, L"Vantroo");
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Vantroo");
    }
    void TearDown() override
    {
        FVantroo.reset();
        std::error_code ignored;
        fs::remove_all(FFolder, ignored);
        ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kRunKey, L"Vantroo");
    }

    // Starts Vantroo and waits for its main window and for the first hot key
    // it should hold.
    void Start(const std::wstring& arguments, WORD heldKey = 0)
    {
        FVantroo = std::make_unique<Process>(FExe.wstring(), arguments);
        ASSERT_TRUE(WaitFor([&] { return MainWindow() != nullptr; })) << "no main window";
        if (heldKey) {
            ASSERT_TRUE(WaitFor([&] { return CtrlAltHeld(heldKey); })) << "hot key not registered";
        }
    }
    HWND MainWindow() const
    {
        HWND found = nullptr;
        for (HWND hwnd = ::FindWindowW(L"TVantrooMainForm", nullptr); hwnd;
             hwnd = ::FindWindowExW(nullptr, hwnd, L"TVantrooMainForm", nullptr)) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            if (owner == FVantroo->Id())
                found = hwnd;
        }
        return found;
    }
    // A control of the main window, by its id, once the window has made it.
    HWND ControlOf(int id) const
    {
        HWND found = nullptr;
        WaitFor([&] {
            EachWindow(
                [&](HWND hwnd) {
                    if (::GetDlgCtrlID(hwnd) == id)
                        found = hwnd;
                    return found == nullptr;
                },
                MainWindow());
            return found != nullptr;
        });
        return found;
    }
    // The close path of every normal end: saves, then ends.
    void Close()
    {
        ::PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
        EXPECT_EQ(FVantroo->WaitForExit(), 0);
    }
    std::vector<std::string> Explored() const
    {
        std::vector<std::string> lines;
        std::istringstream text(ReadBytes(FRecord));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    // The open shortcut dialog, filled in and answered with OK.
    static void AnswerDialog(HWND dialog, WORD vk)
    {
        ::SendDlgItemMessageW(dialog, kKeyField, HKM_SETHOTKEY, MAKEWORD(vk, HOTKEYF_CONTROL | HOTKEYF_ALT), 0);
        Click(dialog, kOkButton);
    }
    Window WaitForDialog() const
    {
        return WaitForWindow(FVantroo->Id(), L"#32770", L"New Folder Shortcut - Vantroo");
    }

    static constexpr const wchar_t* kExploreCommand = L"Folder\\shell\\explore\\command";
    static constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr int kKeyField = 1003;
    static constexpr int kOkButton = 1004;
    static inline std::wstring SavedExploreCommand;
    static inline int FCounter = 0;

    fs::path FFolder, FExe, FIni, FRecord;
    std::unique_ptr<Process> FVantroo;
};

}  // namespace vantroo_harness
