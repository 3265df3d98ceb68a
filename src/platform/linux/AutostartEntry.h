#pragma once

#include "core/Services.h"

namespace vantroo {

// The XDG autostart entry that starts Vantroo with the desktop session.
class AutostartEntry : public IStartupEntryStore {
public:
    AutostartEntry(std::string entryPath, std::string executablePath);
    void Write() override;
    void Remove() override;

private:
    std::string FEntryPath;
    std::string FExecutablePath;
};

}  // namespace vantroo
