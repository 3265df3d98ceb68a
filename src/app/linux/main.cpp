// Vantroo: hot keys for folders, from the tray.

#include <string>
#include <vector>

#include "app/Desktop.h"
#include "app/Startup.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    auto desktop = vantroo::CreateDesktop(argc, argv);
    return vantroo::RunVantroo(*desktop, args);
}
