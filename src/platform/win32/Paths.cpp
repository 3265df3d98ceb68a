#include "platform/win32/Paths.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "platform/win32/Text.h"

namespace vantroo {

std::string ExecutablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return Narrow(std::wstring_view(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string HelpDocumentPath(const std::string& executablePath)
{
    return executablePath.substr(0, executablePath.find_last_of("\\/") + 1) + "help\\help_index.html";
}

std::string PortableSettingsPath(const std::string& executablePath)
{
    const auto separator = executablePath.find_last_of("\\/");
    const auto dot = executablePath.rfind('.');
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return executablePath + ".INI";
    return executablePath.substr(0, dot) + ".INI";
}

std::string RoamingAppDataFolder()
{
    // Not SHGetKnownFolderPath: its answer is freed through COM, which would
    // load ole32 at every start for this one call.
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return {};
    return Narrow(folder);
}

std::string SettingsFilePath(const std::string& executablePath, const std::string& appData)
{
    const std::string portable = PortableSettingsPath(executablePath);
    const DWORD attributes = ::GetFileAttributesW(Widen(portable).c_str());
    // Without a known application-data folder the file goes beside the
    // program rather than into the root of the current drive.
    if ((!executablePath.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY)) ||
        appData.empty())
        return portable;
    return appData + "\\Vantroo\\vantroo.ini";
}

}  // namespace vantroo
