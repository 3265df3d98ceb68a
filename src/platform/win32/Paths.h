#pragma once
// Where Vantroo's files are on Windows. Paths are UTF-8.

#include <string>

namespace vantroo {

// The running executable's full path.
std::string ExecutablePath();

// The executable's path with the extension of its file name replaced by
// ".INI" (appended when the name has none).
std::string PortableSettingsPath(const std::string& executablePath);

// help\help_index.html in the executable's folder.
std::string HelpDocumentPath(const std::string& executablePath);

// The user's roaming application-data folder (%APPDATA%); "" when unknown.
std::string RoamingAppDataFolder();

// <executable>.INI when that file exists beside the executable (the original
// program's file; portable use), else <appData>\Vantroo\vantroo.ini, so that
// a copy under Program Files works for a standard user. Without appData,
// beside the executable all the same.
std::string SettingsFilePath(const std::string& executablePath, const std::string& appData);

}  // namespace vantroo
