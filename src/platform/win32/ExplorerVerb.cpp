#include "platform/win32/ExplorerVerb.h"

#include <windows.h>

#include "platform/win32/Text.h"

namespace vantroo {

namespace {

bool SetString(const std::wstring& subKey, const wchar_t* name, const std::string& value)
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const std::wstring data = Widen(value);
    const LSTATUS status = ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                            DWORD((data.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

}  // namespace

std::string ExplorerVerbCommand(const std::string& executablePath)
{
    // A Windows path holds no double quote, so "%1" stays one argument.
    return "\"" + executablePath + "\" --new-shortcut \"%1\"";
}

bool InstallExplorerVerb(const std::string& executablePath, std::string* error)
{
    const std::wstring verb = kExplorerVerbKey;
    if (SetString(verb, nullptr, "Add Folder Shortcut\xE2\x80\xA6") &&
        SetString(verb, L"Icon", "\"" + executablePath + "\",0") &&
        SetString(verb + L"\\command", nullptr, ExplorerVerbCommand(executablePath)))
        return true;
    *error = "cannot write the Explorer verb to the registry";
    return false;
}

bool RemoveExplorerVerb(std::string* error)
{
    const LSTATUS status = ::RegDeleteTreeW(HKEY_CURRENT_USER, kExplorerVerbKey);
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)
        return true;
    *error = "cannot remove the Explorer verb from the registry";
    return false;
}

}  // namespace vantroo
