#pragma once
// Where Vantroo's files are on the Linux desktop.

#include <string>

namespace vantroo {

// The running executable's full path.
std::string ExecutablePath();

// The executable's path with its extension replaced by ".INI" (appended
// when the file name has none).
std::string PortableSettingsPath(const std::string& executablePath);

// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
std::string ConfigHome();

// <executable>.INI when that file exists beside the executable (a portable
// copy), else $XDG_CONFIG_HOME/vantroo/vantroo.ini.
std::string SettingsFilePath(const std::string& executablePath);

// The light client that hands a desktop's hot-key press to the running
// Vantroo (vantroo-hotkey): beside the executable (a build folder), else in
// ../libexec/vantroo/ (installed); "" when neither is there.
std::string HotKeyClientPath(const std::string& executablePath);

// The help document beside the executable (help/), else the one installed
// with it (../share/vantroo/help/), else "". Relative to the executable, so
// an installed tree works wherever its prefix is.
std::string HelpDocumentPath(const std::string& executableFolder);

// The application id the desktop knows Vantroo by: the name of its desktop
// file, its AppStream id, what the desktop portal is told.
inline constexpr const char* kApplicationId = "com.example.vantroo";

// $XDG_CONFIG_HOME/autostart/<application id>.desktop
std::string AutostartEntryPath();
// $XDG_CONFIG_HOME/autostart/vantroo.desktop, where versions before the
// application id wrote the entry.
std::string FormerAutostartEntryPath();

}  // namespace vantroo
