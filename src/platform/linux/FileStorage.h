#pragma once
// Settings files on a POSIX file system, written atomically.

#include <map>

#include "core/Services.h"
#include "core/TextEncoding.h"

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

// A settings file as it comes from any platform: plain bytes (UTF-8), UTF-8
// behind a byte-order mark, or UTF-16 behind its mark, written back in the
// encoding it was read in.
class FileStorage : public ISettingsStorage {
public:
    StoredText ReadText(const std::string& path) override;
    void Write(const std::string& path, const std::string& contents) override;

private:
    std::map<std::string, MarkedEncoding> FEncodings;  // of each file as last read
};

}  // namespace vantroo
