#include "platform/linux/AutostartEntry.h"

#include <unistd.h>

#include "platform/linux/DesktopEntry.h"
#include "platform/linux/FileStorage.h"

namespace vantroo {

AutostartEntry::AutostartEntry(std::string entryPath, std::string executablePath)
    : FEntryPath(std::move(entryPath)), FExecutablePath(std::move(executablePath))
{
}

void AutostartEntry::Write()
{
    const auto slash = FEntryPath.rfind('/');
    // A folder that cannot be made is a store that cannot be opened: silent.
    if (slash == std::string::npos || !MakeFolders(FEntryPath.substr(0, slash)))
        return;
    WriteFileAtomically(FEntryPath, AutostartDesktopEntry(FExecutablePath),
                        "Failed to set data for 'Vantroo'");
}

void AutostartEntry::Remove()
{
    ::unlink(FEntryPath.c_str());
}

}  // namespace vantroo
