#include "platform/win32/InstanceMutex.h"

#include <windows.h>

#include "platform/win32/Text.h"

namespace vantroo {

InstanceMutex::~InstanceMutex()
{
    if (FHandle)
        ::CloseHandle(FHandle);
}

bool InstanceMutex::Acquire(const std::string& name)
{
    HANDLE handle = ::CreateMutexW(nullptr, FALSE, Widen(name).c_str());
    const DWORD error = ::GetLastError();
    if (handle && error == ERROR_ALREADY_EXISTS) {
        // Another copy's: a handle kept to it would keep the mutex alive
        // after that copy has ended, and a command line that looks again
        // while it waits for a starting copy would find it held for ever.
        ::CloseHandle(handle);
        return false;
    }
    if (!handle)
        return false;
    if (FHandle)
        ::CloseHandle(FHandle);
    FHandle = handle;
    return true;
}

}  // namespace vantroo
