#pragma once

#include "core/Services.h"

namespace vantroo {

// Opens folders in the desktop's file manager: the FileManager1 service on
// the session bus when there is one, else the default application for
// folders through GIO, else xdg-open. Nothing is ever waited for, and no
// child process is left to reap.
class FolderShell : public IFolderShell {
public:
    bool IsFolder(const std::string& path) override;
    void Explore(const std::string& path, const std::string& activationToken) override;
    void OpenDocument(const std::string& path) override;
    bool OpenAddress(const std::string& address) override;

    // The file:// URI of a path (made absolute against the current folder),
    // with every byte that needs it escaped.
    static std::string FileUri(const std::string& path);

private:
    static bool Spawn(const std::string& uri, const std::string& activationToken);
    static bool LaunchDefault(const std::string& uri, const std::string& activationToken);
};

}  // namespace vantroo
