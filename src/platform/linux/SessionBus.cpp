#include "platform/linux/SessionBus.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantroo {

namespace {

// A D-Bus address value: bytes outside the safe set are %-escaped.
std::string AddressValue(const std::string& text)
{
    static const char* kSafe = "-_/.\\*";
    std::string value;
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            std::string(kSafe).find(char(c)) != std::string::npos) {
            value += char(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02x", c);
            value += escaped;
        }
    }
    return value;
}

}  // namespace

void KeepToTheUsersSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat status {};
        if (::stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + AddressValue(socket)).c_str(), 1);
            return;
        }
    }
    // An address no library starts a bus for.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace vantroo
