#pragma once
// Desktop Entry text for the start-with-the-desktop entry.

#include <string>

namespace vantroo {

// One Exec argument, quoted by the Desktop Entry rules and escaped as a
// string value, so blanks, quotes, backslashes, "$", "`" and "%" survive.
std::string QuoteExecArgument(const std::string& argument);

// The autostart entry that starts executablePath with "tray" after the panel.
std::string AutostartDesktopEntry(const std::string& executablePath);

// Whether text is an autostart entry Vantroo wrote: named Vantroo, starting
// a program with "tray". A file the user made for something else is not.
bool IsVantrooAutostartEntry(const std::string& text);

}  // namespace vantroo
