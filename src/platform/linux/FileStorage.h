#pragma once
// Settings files on a POSIX file system, written atomically.

#include <set>

#include "core/Services.h"

namespace vantroo {

// Writes path as a whole: a temporary file in the same folder, flushed to
// the disk, then renamed over the old file. A crash or a full disk leaves
// either the old or the new content, never a part. The file keeps its mode;
// one the user may not write to is refused, as a write in place would be.
// Throws VantrooError(errorMessage) on failure.
void WriteFileAtomically(const std::string& path, const std::string& contents,
                         const std::string& errorMessage);

// Creates the folder and its missing parents (mode 0700 for new ones).
bool MakeFolders(const std::string& path);

class FileStorage : public ISettingsStorage {
public:
    std::optional<std::string> Read(const std::string& path) override;
    // Refuses a file that exists but could not be read just before: the new
    // content would lack what the file holds besides Vantroo's keys.
    void Write(const std::string& path, const std::string& contents) override;

private:
    std::set<std::string> FUnreadable;  // existing, but the last read failed
};

}  // namespace vantroo
