// Vantroo for Windows under Wine: from a key press (SendInput) to the folder
// handler's first instruction, the memory of the process, and its wake-ups
// while idle. Run by bench/windows_bench.sh; see bench/README.md.
//
// Wine runs each Windows process as a Unix process, so the memory and the
// wake-ups are also read from Linux's /proc through Wine's Z: drive, which
// is what the machine really pays.

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::wstring WindowsPath(const char* variable)
{
    const char* value = std::getenv(variable);
    std::wstring path = value ? std::wstring(value, value + std::strlen(value)) : std::wstring();
    if (!path.empty() && path[0] == L'/') {
        std::replace(path.begin(), path.end(), L'/', L'\\');
        path = L"Z:" + path;
    }
    return path;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Key(WORD vk, bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ::SendInput(1, &input, sizeof input);
}

double Milliseconds(LONGLONG ticks)
{
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return double(ticks) * 1000.0 / double(frequency.QuadPart);
}

LONGLONG Now()
{
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void Percentiles(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-44s median %7.1f ms  p90 %7.1f ms  (n=%zu)\n", what, values[values.size() / 2],
                values[values.size() * 9 / 10], values.size());
}

// The Unix process of a Windows program: the /proc entry whose command line
// holds marker.
std::string UnixProcess(const std::string& marker)
{
    for (const auto& entry : fs::directory_iterator(L"Z:\\proc", fs::directory_options::skip_permission_denied)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string commandLine = ReadFile(entry.path() / "cmdline");
        std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
        if (commandLine.find(marker) != std::string::npos)
            return name;
    }
    return {};
}

long StatusField(const std::string& status, const std::string& field)
{
    const auto at = status.find(field + ":");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + field.size() + 1);
}

// Context switches of every thread of the Unix process: its wake-ups.
long Wakeups(const std::string& pid)
{
    long total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator(fs::path(L"Z:\\proc") / pid / "task", error)) {
        const std::string status = ReadFile(task.path() / "status");
        total += StatusField(status, "voluntary_ctxt_switches") + StatusField(status, "nonvoluntary_ctxt_switches");
    }
    return total;
}

int Threads(const std::string& pid)
{
    int count = 0;
    std::error_code error;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator(fs::path(L"Z:\\proc") / pid / "task", error))
        ++count;
    return count;
}

struct Vantroo {
    PROCESS_INFORMATION Info{};
    const wchar_t* WindowClass = L"TVantrooMainForm";
    ~Vantroo()
    {
        if (HWND window = ::FindWindowW(WindowClass, nullptr))
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        if (::WaitForSingleObject(Info.hProcess, 10000) != WAIT_OBJECT_0)
            ::TerminateProcess(Info.hProcess, 1);
        ::CloseHandle(Info.hProcess);
        ::CloseHandle(Info.hThread);
    }
};

bool CtrlAltHeld(WORD vk)
{
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const bool free = ::RegisterHotKey(window, 1, MOD_CONTROL | MOD_ALT, vk);
    if (free)
        ::UnregisterHotKey(window, 1);
    ::DestroyWindow(window);
    return !free;
}

// Starts the copy with its settings; answers the milliseconds until its
// window exists and its first hot key is held (waitKey 0: the window only).
double Start(Vantroo& vantroo, const fs::path& exe, WORD waitKey)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + exe.wstring() + L"\" tray";
    const LONGLONG started = Now();
    ::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &vantroo.Info);
    while (!::FindWindowW(vantroo.WindowClass, nullptr) || (waitKey && !CtrlAltHeld(waitKey)))
        ::Sleep(2);
    return Milliseconds(Now() - started);
}

struct Resident {
    double WorkingSet = 0, VmRss = 0, Anonymous = 0;  // MiB
};

Resident Memory(const char* what, const Vantroo& vantroo, const std::string& marker, double readyMs)
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    ::GetProcessMemoryInfo(vantroo.Info.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters);
    const std::string pid = UnixProcess(marker);
    const std::string status = pid.empty() ? "" : ReadFile(fs::path(L"Z:\\proc") / pid / "status");
    const Resident resident{counters.WorkingSetSize / 1048576.0, StatusField(status, "VmRSS") / 1024.0,
                            StatusField(status, "RssAnon") / 1024.0};
    std::printf("%-28s working set %5.1f MiB; Unix VmRSS %5.1f MiB, of it anonymous %5.1f MiB; ready after %4.0f ms\n",
                what, resident.WorkingSet, resident.VmRss, resident.Anonymous, readyMs);
    return resident;
}

}  // namespace

int main()
{
    const std::wstring source = WindowsPath("VANTROO_EXE");
    const std::wstring recorder = WindowsPath("VANTROO_RECORDER");
    const std::wstring bareTray = WindowsPath("VANTROO_BARE_TRAY");
    const int presses = std::getenv("VANTROO_BENCH_PRESSES") ? std::atoi(std::getenv("VANTROO_BENCH_PRESSES")) : 40;
    const int idleSeconds = std::getenv("VANTROO_BENCH_IDLE") ? std::atoi(std::getenv("VANTROO_BENCH_IDLE")) : 30;
    if (source.empty() || recorder.empty() || bareTray.empty()) {
        std::fprintf(stderr, "VANTROO_EXE, VANTROO_RECORDER and VANTROO_BARE_TRAY must name the programs\n");
        return 2;
    }
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::string marker = "vantroo-bench-" + std::to_string(::GetCurrentProcessId());
    const fs::path folder = fs::path(temp) / marker;
    fs::create_directories(folder / "target");
    const fs::path exe = folder / "vantroo.exe";
    const fs::path ini = folder / "vantroo.INI";
    const fs::path record = folder / "explored.txt";
    ::CopyFileW(source.c_str(), exe.c_str(), FALSE);
    ::SetEnvironmentVariableW(L"VANTROO_RECORD", record.c_str());
    ::SetEnvironmentVariableW(L"VANTROO_RECORD_TIME", L"1");
    const std::wstring command = L"\"" + recorder + L"\" \"%1\"";
    ::RegSetKeyValueW(HKEY_CLASSES_ROOT, L"Folder\\shell\\explore\\command", nullptr, REG_SZ, command.c_str(),
                      DWORD((command.size() + 1) * sizeof(wchar_t)));

    // Memory with no shortcut, and with a thousand.
    {
        std::ofstream(ini, std::ios::binary) << "[Options]\r\nRunOnStarup=0\r\n";
        Vantroo vantroo;
        const double ready = Start(vantroo, exe, 0);
        ::Sleep(500);
        Memory("0 shortcuts", vantroo, marker, ready);
    }
    {
        std::ostringstream text;
        text << "[Options]\r\nRunOnStarup=0\r\n[Shortcuts]\r\nCount=1000\r\n";
        const WORD keys[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'L', 'N', 'O', 'P', 'Q', 'S',
                             'V', 'W', 'X', 'Y', 'Z', VK_F5, VK_F6, VK_F7, VK_F8};
        for (int i = 0; i < 1000; ++i) {
            const WORD modifiers[] = {0xC000, 0xA000, 0x6000, 0xE000};
            const WORD code = i < 100 ? WORD(modifiers[i % 4] | keys[(i / 4) % 25]) : 0;
            text << i << "Path=C:\\Folder " << i << "\r\n" << i << "ShortCut=" << code << "\r\n";
        }
        std::ofstream(ini, std::ios::binary) << text.str();
        // Side by side with the bare tray program, both at rest in the tray.
        const std::string bareMarker = "bare-tray-bench-" + std::to_string(::GetCurrentProcessId());
        const fs::path bareFolder = fs::path(temp) / bareMarker;
        fs::create_directories(bareFolder);
        const fs::path bareExe = bareFolder / "bare_tray.exe";
        ::CopyFileW(bareTray.c_str(), bareExe.c_str(), FALSE);
        Vantroo bare;
        bare.WindowClass = L"BareTray";
        const double bareReady = Start(bare, bareExe, 0);
        Vantroo vantroo;
        const double ready = Start(vantroo, exe, 'A');
        ::Sleep(1500);
        const Resident peer = Memory("bare Win32 tray program", bare, bareMarker, bareReady);
        const Resident own = Memory("1,000 shortcuts (100 keys)", vantroo, marker, ready);
        std::printf("FIGURE memory in the tray with 1,000 shortcuts, vantroo.exe minus the bare tray program: "
                    "%+.1f MiB VmRSS (%+.1f MiB working set, %+.1f MiB anonymous)   goal <= +1 MiB\n",
                    own.VmRss - peer.VmRss, own.WorkingSet - peer.WorkingSet, own.Anonymous - peer.Anonymous);
    }

    // Latency: one shortcut, Ctrl+Alt+K.
    std::ofstream(ini, std::ios::binary) << "[Options]\r\nRunOnStarup=0\r\n[Shortcuts]\r\nCount=1\r\n0Path="
                                         << (folder / "target").string() << "\r\n0ShortCut=" << (0xC000 | 'K')
                                         << "\r\n";
    Vantroo vantroo;
    Start(vantroo, exe, 'K');
    const std::string pid = UnixProcess(marker);

    // Idle: no input at all, from a second after the start, twice.
    ::Sleep(1000);
    const long before = Wakeups(pid);
    ::Sleep(DWORD(idleSeconds) * 1000);
    const long idle = Wakeups(pid) - before;
    ::Sleep(DWORD(idleSeconds) * 1000);
    const long idleLater = Wakeups(pid) - before - idle;

    std::vector<double> keyToHandler, bareStart;
    for (int i = 0; i < presses + 3; ++i) {
        fs::remove(record);
        const LONGLONG pressed = Now();
        Key(VK_CONTROL, true);
        Key(VK_MENU, true);
        Key('K', true);
        Key('K', false);
        Key(VK_MENU, false);
        Key(VK_CONTROL, false);
        std::string line;
        while ((line = ReadFile(record)).empty() || line.back() != '\n')
            ::Sleep(1);
        if (i >= 3)  // warm-up presses
            keyToHandler.push_back(Milliseconds(std::stoll(line) - pressed));
        ::Sleep(150);

        // The same handler started directly: what any launcher pays under Wine.
        fs::remove(record);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        std::wstring direct = L"\"" + recorder + L"\" \"" + (folder / "target").wstring() + L"\"";
        const LONGLONG started = Now();
        ::CreateProcessW(recorder.c_str(), direct.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &info);
        while ((line = ReadFile(record)).empty() || line.back() != '\n')
            ::Sleep(1);
        if (i >= 3)
            bareStart.push_back(Milliseconds(std::stoll(line) - started));
        ::WaitForSingleObject(info.hProcess, 5000);
        ::CloseHandle(info.hProcess);
        ::CloseHandle(info.hThread);
        ::Sleep(150);
    }
    Percentiles("key press to handler started (Vantroo)", keyToHandler);
    Percentiles("the handler started directly (CreateProcess)", bareStart);

    const long afterPresses = Wakeups(pid);
    ::Sleep(DWORD(idleSeconds) * 1000);
    std::printf("idle wake-ups (context switches of its %d Unix threads) per %d s: %ld from 1 s after the start, "
                "%ld in the next %d s, %ld after the presses\n",
                Threads(pid), idleSeconds, idle, idleLater, idleSeconds, Wakeups(pid) - afterPresses);
    return 0;
}
