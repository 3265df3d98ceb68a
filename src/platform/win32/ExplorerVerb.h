#pragma once
// "Add Folder Shortcut…" on folders in Explorer: a verb of the current user
// (HKCU\Software\Classes\Directory\shell), so no administrator is needed. It
// runs `"<exe>" --new-shortcut "%1"`, which hands the folder to the running
// copy and waits.

#include <string>

namespace vantroo {

inline constexpr const wchar_t* kExplorerVerbKey = L"Software\\Classes\\Directory\\shell\\Vantroo.AddFolderShortcut";

std::string ExplorerVerbCommand(const std::string& executablePath);
// False with *error when the registry refuses.
bool InstallExplorerVerb(const std::string& executablePath, std::string* error);
// Removes the verb; true also when it was not there.
bool RemoveExplorerVerb(std::string* error);

}  // namespace vantroo
