// Stands in for the file manager in the system tests: registered as the
// shell's "explore" command for folders, it appends the folder it was asked
// to show (UTF-8, one line) to the file named by VANTROO_RECORD. With
// VANTROO_RECORD_TIME set, the line begins with the performance counter
// read first thing, and a tab (for the benchmark).

#include <windows.h>
#include <shellapi.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    LARGE_INTEGER started;
    ::QueryPerformanceCounter(&started);
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    wchar_t record[MAX_PATH * 4];
    if (!argv || argc < 2 || !::GetEnvironmentVariableW(L"VANTROO_RECORD", record, MAX_PATH * 4))
        return 2;
    std::wstring folder = argv[1];
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), int(folder.size()), nullptr, 0, nullptr, nullptr);
    std::string line(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), int(folder.size()), line.data(), n, nullptr, nullptr);
    line += "\n";
    if (::GetEnvironmentVariableW(L"VANTROO_RECORD_TIME", nullptr, 0))
        line = std::to_string(started.QuadPart) + "\t" + line;
    // Appends survive several recorders at once.
    HANDLE file = ::CreateFileW(record, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    ::WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
    ::CloseHandle(file);
    return 0;
}
