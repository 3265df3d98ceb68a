#include "platform/linux/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vantroo {

namespace {

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (std::size_t(n) < buffer.size())
            return std::string(buffer.data(), std::size_t(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string HotKeyClientPath(const std::string& executablePath)
{
    const auto slash = executablePath.rfind('/');
    if (slash == std::string::npos)
        return {};
    const std::string folder = executablePath.substr(0, slash + 1);
    for (const std::string& candidate : {folder + "vantroo-hotkey", folder + "../libexec/vantroo/vantroo-hotkey"})
        if (IsRegularFile(candidate) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return {};
}

std::string HelpDocumentPath(const std::string& executableFolder)
{
    const std::string beside = executableFolder + "/help/help_index.html";
    if (IsRegularFile(beside))
        return beside;
    // The prefix of an installed tree: the folder above bin/.
    const auto slash = executableFolder.rfind('/');
    if (slash == std::string::npos)
        return {};
    const std::string installed = executableFolder.substr(0, slash) + "/share/vantroo/help/help_index.html";
    return IsRegularFile(installed) ? installed : std::string();
}

std::string PortableSettingsPath(const std::string& executablePath)
{
    const auto slash = executablePath.rfind('/');
    const auto dot = executablePath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return executablePath + ".INI";
    return executablePath.substr(0, dot) + ".INI";
}

std::string ConfigHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    std::string homeDir = home && home[0] == '/' ? home : "";
    if (homeDir.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            homeDir = pw->pw_dir;
    return homeDir + "/.config";
}

std::string SettingsFilePath(const std::string& executablePath)
{
    const std::string portable = PortableSettingsPath(executablePath);
    if (!executablePath.empty() && IsRegularFile(portable))
        return portable;
    return ConfigHome() + "/vantroo/vantroo.ini";
}

std::string AutostartEntryPath()
{
    return ConfigHome() + "/autostart/" + kApplicationId + ".desktop";
}

std::string FormerAutostartEntryPath()
{
    return ConfigHome() + "/autostart/vantroo.desktop";
}

}  // namespace vantroo
