// Vantroo: hot keys for folders, from the tray.

#include <cstring>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "app/Startup.h"
#include "platform/linux/RequestClient.h"

int main(int argc, char** argv)
{
    // A desktop's shortcut command: before anything else starts.
    if (argc >= 2 && std::strcmp(argv[1], "--hotkey") == 0)
        return vantroo::RunHotKeyClient(argc - 2, argv + 2);
    std::vector<std::string> args(argv, argv + argc);
    auto desktop = vantroo::CreateDesktop(argc, argv);
    return vantroo::RunVantroo(*desktop, args);
}
