#pragma once
// Vantroo's start-up sequence, the same on every platform.

#include <string>
#include <vector>

#include "app/Desktop.h"

namespace vantroo {

// args[0] is the program; only args[1] counts, byte for byte. Answers the
// process's exit code.
int RunVantroo(IDesktop& desktop, const std::vector<std::string>& args);

}  // namespace vantroo
