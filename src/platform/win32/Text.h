#pragma once
// Text at the border of the system: UTF-8 inside Vantroo, UTF-16 for the W
// calls, and the ANSI code page of files and messages the original program
// wrote.

#include <optional>
#include <string>
#include <string_view>

namespace vantroo {

// UTF-8 to UTF-16 and back. Invalid sequences become U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// Text of the code page (CP_ACP: the system's ANSI code page) as UTF-8.
std::string FromCodePage(std::string_view bytes, unsigned codePage);
// UTF-8 as the code page's bytes; nullopt when the code page cannot hold the
// text exactly (no best-fit letters, no "?" for what it lacks).
std::optional<std::string> ToCodePage(std::string_view utf8, unsigned codePage);

}  // namespace vantroo
