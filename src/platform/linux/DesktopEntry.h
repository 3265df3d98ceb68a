#pragma once
// Desktop Entry text for the start-with-the-desktop entry.

#include <string>

namespace vantroo {

// One Exec argument, quoted by the Desktop Entry rules and escaped as a
// string value, so blanks, quotes, backslashes, "$", "`" and "%" survive.
std::string QuoteExecArgument(const std::string& argument);

// The autostart entry that starts executablePath with "tray" after the panel.
std::string AutostartDesktopEntry(const std::string& executablePath);

}  // namespace vantroo
