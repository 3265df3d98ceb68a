#include "platform/win32/StartedCopy.h"

#include <windows.h>

#include "platform/win32/Text.h"

namespace vantroo {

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
