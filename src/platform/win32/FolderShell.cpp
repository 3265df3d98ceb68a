#include "platform/win32/FolderShell.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "platform/win32/ComApartment.h"
#include "platform/win32/Text.h"

namespace vantroo {

bool Win32FolderShell::IsFolder(const std::string& path)
{
    if (path.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32FolderShell::SameFolder(const std::string& a, const std::string& b) const
{
    auto normal = [](const std::string& path) {
        std::wstring wide = Widen(path);
        for (wchar_t& c : wide)
            c = c == L'/' ? L'\\' : c;
        while (wide.size() > 1 && wide.back() == L'\\' && wide[wide.size() - 2] != L':')
            wide.pop_back();
        return wide;
    };
    const std::wstring left = normal(a), right = normal(b);
    return ::CompareStringOrdinal(left.c_str(), int(left.size()), right.c_str(), int(right.size()), TRUE) ==
           CSTR_EQUAL;
}

// Windows brings a window a program opens on a hot key to the front itself.
void Win32FolderShell::Explore(const std::string& path, const std::string&)
{
    EnterComApartment();
    ::ShellExecuteW(nullptr, L"explore", Widen(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void Win32FolderShell::OpenDocument(const std::string& path)
{
    EnterComApartment();
    ::ShellExecuteW(nullptr, L"open", Widen(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool Win32FolderShell::OpenAddress(const std::string& address)
{
    EnterComApartment();
    const std::wstring file = Widen(address);
    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof execute;
    execute.lpVerb = L"open";
    execute.lpFile = file.c_str();
    execute.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&execute) != FALSE;
}

}  // namespace vantroo
