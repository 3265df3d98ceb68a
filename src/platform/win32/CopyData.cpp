#include "platform/win32/CopyData.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/win32/Text.h"

namespace vantroo {

CopyDataBlock EncodeCopyDataPath(const std::string& folder, unsigned codePage)
{
    CopyDataBlock block;
    if (auto ansi = ToCodePage(folder, codePage)) {
        block.Bytes = *ansi;
    } else {
        block.Data = kCopyDataUtf8;
        block.Bytes = folder;
    }
    block.Bytes.push_back('\0');
    return block;
}

std::string DecodeCopyDataPath(std::uintptr_t data, const void* bytes, std::size_t size, unsigned codePage)
{
    if (!bytes)
        return {};
    const char* text = static_cast<const char*>(bytes);
    const void* zero = std::memchr(text, 0, size);
    const std::string_view path(text, zero ? std::size_t(static_cast<const char*>(zero) - text) : size);
    // Invalid UTF-8 is shown as U+FFFD, never passed on as it came.
    return data == kCopyDataUtf8 ? Narrow(Widen(path)) : FromCodePage(path, codePage);
}

int SendNewShortcutRequest(const std::string& folder, std::string* error)
{
    // A relative folder means the one the user sees from here, not from
    // wherever Vantroo was started.
    std::wstring path = Widen(folder);
    if (!path.empty()) {
        const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
        std::vector<wchar_t> full(n + 1);
        if (n && ::GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr))
            path = full.data();
    }
    HWND window = ::FindWindowW(Widen(kMainWindowClass).c_str(), nullptr);
    if (!window) {
        *error = "Vantroo is not running.";
        return kVantrooNotRunning;
    }
    // The dialog the request opens may come to the front.
    DWORD receiver = 0;
    ::GetWindowThreadProcessId(window, &receiver);
    ::AllowSetForegroundWindow(receiver);
    const CopyDataBlock block = EncodeCopyDataPath(Narrow(path));
    COPYDATASTRUCT copyData{};
    copyData.dwData = block.Data;
    copyData.cbData = DWORD(block.Bytes.size());
    copyData.lpData = const_cast<char*>(block.Bytes.data());
    // Waits while the user works in the dialog, as long as it takes; returns
    // at once when the window goes away.
    const int answer = int(::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copyData)));
    if (answer == kCopyDataNotTaken) {
        *error = "Vantroo is not running.";
        return kVantrooNotRunning;
    }
    return answer;
}

StartedCopy::~StartedCopy()
{
    // Never ended from here: it is Vantroo, running on.
    if (FProcess)
        ::CloseHandle(FProcess);
}

bool StartedCopy::Start(const std::string& executable, const std::vector<std::string>& args, std::string* error)
{
    const std::wstring program = Widen(executable);
    std::wstring commandLine = L"\"" + program + L"\"";
    for (const std::string& arg : args)
        commandLine += L" \"" + Widen(arg) + L"\"";
    std::wstring folder = program.substr(0, program.find_last_of(L"\\/") + 1);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        *error = "Cannot start " + executable + " (error " + std::to_string(::GetLastError()) + ").";
        return false;
    }
    ::CloseHandle(process.hThread);
    if (FProcess)
        ::CloseHandle(FProcess);
    FProcess = process.hProcess;
    return true;
}

std::optional<int> StartedCopy::Wait(int milliseconds)
{
    if (!FProcess) {
        ::Sleep(DWORD(milliseconds));
        return std::nullopt;
    }
    if (::WaitForSingleObject(FProcess, DWORD(milliseconds)) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(FProcess, &code);
    ::CloseHandle(FProcess);
    FProcess = nullptr;
    return int(code);
}

}  // namespace vantroo
