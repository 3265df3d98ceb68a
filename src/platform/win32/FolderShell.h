#pragma once
// Folders and documents through the Windows shell.

#include "core/Services.h"

namespace vantroo {

class Win32FolderShell : public IFolderShell {
public:
    // GetFileAttributes: an existing folder the system reports.
    bool IsFolder(const std::string& path) override;
    // ShellExecute "explore", without owner window; the outcome is not read.
    void Explore(const std::string& path, const std::string& activationToken) override;
    // ShellExecute "open".
    void OpenDocument(const std::string& path) override;
    // Without regard to letter case, "/" as "\\", as the file system names them.
    bool SameFolder(const std::string& a, const std::string& b) const override;
    // ShellExecuteEx "open"; true when it succeeded.
    bool OpenAddress(const std::string& address) override;
};

}  // namespace vantroo
