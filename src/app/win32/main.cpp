// Vantroo for Windows: hot keys for folders, from the tray.

#include <windows.h>

#include <string>
#include <vector>

#include "app/Desktop.h"
#include "app/Startup.h"
#include "platform/win32/ExplorerVerb.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Text.h"

namespace {

// The Explorer verb, for a copy run without the installer.
int ExplorerVerbSwitch(const std::string& option)
{
    std::string error;
    const bool done = option == "--add-explorer-verb"
                          ? vantroo::InstallExplorerVerb(vantroo::ExecutablePath(), &error)
                          : vantroo::RemoveExplorerVerb(&error);
    if (!done)
        ::MessageBoxW(nullptr, vantroo::Widen(error).c_str(), L"Vantroo", MB_OK | MB_ICONERROR);
    return done ? 0 : 1;
}

}  // namespace

// The arguments as UTF-16, so no path is squashed into the ANSI code page.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(vantroo::Narrow(argv[i]));
    if (args.size() == 2 && (args[1] == "--add-explorer-verb" || args[1] == "--remove-explorer-verb"))
        return ExplorerVerbSwitch(args[1]);
    auto desktop = vantroo::CreateDesktop(argc, nullptr);
    return vantroo::RunVantroo(*desktop, args);
}
