#pragma once

#include "core/Services.h"

namespace vantroo {

// The XDG autostart entry that starts Vantroo with the desktop session.
class AutostartEntry : public IStartupEntryStore {
public:
    // formerEntryPath: where an older version wrote the entry; Vantroo's own
    // entry there is moved to entryPath by Write and removed by Remove, any
    // other file there is left alone.
    AutostartEntry(std::string entryPath, std::string executablePath, std::string formerEntryPath = {});
    void Write() override;
    void Remove() override;

private:
    void RemoveFormerEntry();

    std::string FEntryPath;
    std::string FExecutablePath;
    std::string FFormerEntryPath;
};

}  // namespace vantroo
