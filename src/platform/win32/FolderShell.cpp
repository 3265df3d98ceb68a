#include "platform/win32/FolderShell.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/Text.h"

namespace vantroo {

bool Win32FolderShell::IsFolder(const std::string& path)
{
    if (path.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void Win32FolderShell::Explore(const std::string& path)
{
    ::ShellExecuteW(nullptr, L"explore", Widen(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void Win32FolderShell::OpenDocument(const std::string& path)
{
    ::ShellExecuteW(nullptr, L"open", Widen(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace vantroo
