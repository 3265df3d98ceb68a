#pragma once
// The window the X server's window manager says is active.

#include <optional>

#include "platform/linux/FocusedWindowHint.h"

namespace vantroo {

// _NET_ACTIVE_WINDOW on the display's root, with its _NET_WM_PID and
// _NET_WM_NAME; nullopt without a display, a window manager that says so,
// or a window that names its process.
std::optional<FocusedWindowHint> ActiveX11Window();

}  // namespace vantroo
