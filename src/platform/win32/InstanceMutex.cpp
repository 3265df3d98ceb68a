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
    if (FHandle)
        ::CloseHandle(FHandle);
    FHandle = handle;
    return handle != nullptr && error != ERROR_ALREADY_EXISTS;
}

}  // namespace vantroo
