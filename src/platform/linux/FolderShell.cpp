#include "platform/linux/FolderShell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QStringList>

#include <gio/gio.h>

namespace vantroo {

bool FolderShell::IsFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FolderShell::FileUri(const std::string& path)
{
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        absolute = std::string(cwd ? cwd : "") + "/" + path;
        ::free(cwd);
    }
    gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
    if (!uri)
        return {};
    std::string result(uri);
    g_free(uri);
    return result;
}

void FolderShell::LaunchDefault(const std::string& uri)
{
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        return;
    g_clear_error(&error);
    // A URL, never a bare path: xdg-open takes "-..." for an option.
    // startDetached leaves no child of ours behind.
    QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(uri)});
}

void FolderShell::Explore(const std::string& path)
{
    const std::string uri = FileUri(path);
    if (uri.empty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        LaunchDefault(uri);
        return;
    }
    // Asked without waiting; a bus without the service (not running and not
    // activatable) answers with an error, and the next way is taken then.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    call << QStringList{QString::fromStdString(uri)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [uri](QDBusPendingCallWatcher* w) {
        if (w->isError())
            LaunchDefault(uri);
        w->deleteLater();
    });
}

void FolderShell::OpenDocument(const std::string& path)
{
    const std::string uri = FileUri(path);
    if (!uri.empty())
        LaunchDefault(uri);
}

}  // namespace vantroo
