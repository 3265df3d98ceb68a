#include "platform/linux/AutostartEntry.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/linux/DesktopEntry.h"
#include "platform/linux/FileStorage.h"

namespace vantroo {

AutostartEntry::AutostartEntry(std::string entryPath, std::string executablePath, std::string formerEntryPath)
    : FEntryPath(std::move(entryPath)),
      FExecutablePath(std::move(executablePath)),
      FFormerEntryPath(std::move(formerEntryPath))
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
    // Only once the new one is there: the session must start Vantroo once.
    RemoveFormerEntry();
}

void AutostartEntry::Remove()
{
    ::unlink(FEntryPath.c_str());
    RemoveFormerEntry();
}

void AutostartEntry::RemoveFormerEntry()
{
    if (FFormerEntryPath.empty())
        return;
    std::ifstream file(FFormerEntryPath, std::ios::binary);
    if (!file)
        return;
    std::ostringstream text;
    text << file.rdbuf();
    if (IsVantrooAutostartEntry(text.str()))
        ::unlink(FFormerEntryPath.c_str());
}

}  // namespace vantroo
