#pragma once
// The window with the keyboard focus as the window system tells it.

#include <string>

namespace vantroo {

// The process that owns the focused window, and its title.
struct FocusedWindowHint {
    long Pid = 0;
    std::string Title;
};

}  // namespace vantroo
