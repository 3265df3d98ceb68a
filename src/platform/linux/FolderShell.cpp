#include "platform/linux/FolderShell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QStringList>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace vantroo {

namespace {

void ReapChild(GPid pid, gint /*status*/, gpointer /*data*/)
{
    g_spawn_close_pid(pid);
}

void WatchChild(GDesktopAppInfo* /*app*/, GPid pid, gpointer /*data*/)
{
    g_child_watch_add(pid, ReapChild, nullptr);
}

// The application GIO would choose for uri: the handler of its scheme, else
// the default one for the file's content type.
GAppInfo* DefaultHandler(const std::string& uri)
{
    GAppInfo* app = nullptr;
    if (gchar* scheme = g_uri_parse_scheme(uri.c_str())) {
        app = g_app_info_get_default_for_uri_scheme(scheme);
        g_free(scheme);
    }
    if (!app) {
        GFile* file = g_file_new_for_uri(uri.c_str());
        app = g_file_query_default_handler(file, nullptr, nullptr);
        g_object_unref(file);
    }
    return app;
}

}  // namespace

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

bool FolderShell::Spawn(const std::string& uri, const std::string& activationToken)
{
    GAppInfo* app = DefaultHandler(uri);
    if (!app)
        return false;
    // The desktop's token goes to the handler in both the Wayland and the X11
    // variable: whichever it reads brings its window to the front.
    GAppLaunchContext* context = nullptr;
    if (!activationToken.empty()) {
        context = g_app_launch_context_new();
        g_app_launch_context_setenv(context, "XDG_ACTIVATION_TOKEN", activationToken.c_str());
        g_app_launch_context_setenv(context, "DESKTOP_STARTUP_ID", activationToken.c_str());
    }
    bool launched = false;
    if (G_IS_DESKTOP_APP_INFO(app)) {
        // Reaped by a child watch and with the descriptors left as they are
        // (every one of Vantroo's is close-on-exec), GLib starts the child
        // with posix_spawn: no copy of this process's page tables, where the
        // default launch forks twice.
        GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
        const auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD
                                       | G_SPAWN_LEAVE_DESCRIPTORS_OPEN);
        launched = g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(app), &uris, context,
                                                             flags, nullptr, nullptr, WatchChild,
                                                             nullptr, nullptr);
    } else {
        GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
        launched = g_app_info_launch_uris(app, &uris, context, nullptr);
    }
    if (context)
        g_object_unref(context);
    g_object_unref(app);
    return launched;
}

bool FolderShell::LaunchDefault(const std::string& uri, const std::string& activationToken)
{
    if (Spawn(uri, activationToken))
        return true;
    // A URL, never a bare path: xdg-open takes "-..." for an option.
    // startDetached leaves no child of ours behind.
    QProcess process;
    process.setProgram(QStringLiteral("xdg-open"));
    process.setArguments({QString::fromStdString(uri)});
    if (!activationToken.empty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QString::fromStdString(activationToken));
        environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromStdString(activationToken));
        process.setProcessEnvironment(environment);
    }
    return process.startDetached();
}

void FolderShell::Explore(const std::string& path, const std::string& activationToken)
{
    const std::string uri = FileUri(path);
    if (uri.empty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        LaunchDefault(uri, activationToken);
        return;
    }
    // Asked without waiting; a bus without the service (not running and not
    // activatable) answers with an error, and the next way is taken then.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    // The startup id: the file manager brings its window to the front with it.
    call << QStringList{QString::fromStdString(uri)} << QString::fromStdString(activationToken);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [uri, activationToken](QDBusPendingCallWatcher* w) {
        if (w->isError())
            LaunchDefault(uri, activationToken);
        w->deleteLater();
    });
}

void FolderShell::OpenDocument(const std::string& path)
{
    const std::string uri = FileUri(path);
    if (!uri.empty())
        LaunchDefault(uri, {});
}

bool FolderShell::OpenAddress(const std::string& address)
{
    return LaunchDefault(address, {});
}

}  // namespace vantroo
