#include "platform/win32/FolderShell.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "platform/win32/Text.h"

namespace vantroo {

namespace {

// The shell's calls want a single-threaded apartment on the window thread.
// Entered at the first call rather than at start, since COM loads ole32 and
// its kin, which Vantroo at rest in the tray does without; left at exit.
void EnterApartment()
{
    struct Apartment {
        bool Entered = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
        ~Apartment()
        {
            if (Entered)
                ::CoUninitialize();
        }
    };
    static Apartment apartment;
}

}  // namespace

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
    EnterApartment();
    ::ShellExecuteW(nullptr, L"explore", Widen(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void Win32FolderShell::OpenDocument(const std::string& path)
{
    EnterApartment();
    ::ShellExecuteW(nullptr, L"open", Widen(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace vantroo
