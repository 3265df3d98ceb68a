// Vantroo: hot keys for folders, from the tray.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "app/Startup.h"
#include "platform/linux/RequestClient.h"
#include "platform/linux/RequestServer.h"

namespace {

// `vantroo --hotkey CODE`, the command of a desktop's shortcut: hands the
// press to the running copy and ends. It runs at every press, so it starts
// nothing else: no toolkit, no display, no settings.
int SendHotKeyPress(int argc, char** argv)
{
    const auto code = argc == 3 ? vantroo::ParseShortcutCode(argv[2]) : std::nullopt;
    if (!code) {
        std::fputs("vantroo: --hotkey needs one shortcut code (a number from 1 to 65535).\n", stderr);
        return 2;
    }
    std::string error;
    const int result = vantroo::SendControlRequest(vantroo::HotKeyRequest(*code), &error);
    if (result == 0)
        return 0;
    if (result == vantroo::kRequestFailed)
        std::fprintf(stderr, "vantroo: %s\n", error.c_str());
    else
        std::fprintf(stderr, "vantroo: the running Vantroo has no hot key with the code %u.\n", unsigned(*code));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--hotkey") == 0)
        return SendHotKeyPress(argc, argv);
    std::vector<std::string> args(argv, argv + argc);
    auto desktop = vantroo::CreateDesktop(argc, argv);
    return vantroo::RunVantroo(*desktop, args);
}
