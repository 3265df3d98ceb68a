#pragma once
// Vantroo's start-up sequence, the same on every platform.

#include <string>
#include <vector>

#include "app/Desktop.h"

namespace vantroo {

// The exit status of a copy started for requests that found another copy
// running (or starting).
inline constexpr int kExitAnotherCopyRuns = 3;

// args[0] is the program; only args[1] counts, byte for byte. Answers the
// process's exit code.
int RunVantroo(IDesktop& desktop, const std::vector<std::string>& args);

}  // namespace vantroo
