#pragma once
// The single-threaded COM apartment of the window thread, which the shell's
// calls and the accessibility annotations want.

#include <windows.h>
#include <objbase.h>

namespace vantroo {

// Entered at the first call rather than at start, since COM loads ole32 and
// its kin, which Vantroo at rest in the tray does without; left at exit.
inline void EnterComApartment()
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

}  // namespace vantroo
