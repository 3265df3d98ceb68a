// Vantroo: hot keys for folders, from the tray.

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include "core/MainController.h"
#include "platform/linux/AutostartEntry.h"
#include "platform/linux/Collation.h"
#include "platform/linux/FileStorage.h"
#include "platform/linux/FolderShell.h"
#include "platform/linux/InstanceGuard.h"
#include "platform/linux/Paths.h"
#include "platform/linux/RequestClient.h"
#include "platform/linux/RequestServer.h"
#include "platform/linux/RuntimeDir.h"
#include "platform/linux/X11HotKeyRegistrar.h"
#include "platform/linux/X11KeyLabels.h"
#include "ui/MainForm.h"
#include "ui/NewShortcut.h"
#include "ui/QtMessageUi.h"

using namespace vantroo;

namespace {

constexpr const char* kUsage =
    "Usage: vantroo [tray]\n"
    "       vantroo --new-shortcut FOLDER...\n"
    "       vantroo --version\n"
    "\n"
    "Binds system-wide hot keys to folders; lives in the tray.\n"
    "  tray                  start without showing the window\n"
    "  --new-shortcut FOLDER ask the running Vantroo to create a shortcut for FOLDER\n"
    "  --version             print the version and exit\n";

int NewShortcutClient(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("vantroo: --new-shortcut needs a folder.\n", stderr);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        std::string error;
        if (SendNewShortcutRequest(argv[i], &error) != 0) {
            std::fprintf(stderr, "vantroo: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

// Asked before Qt starts, which would abort without a display.
bool DisplayReachable(std::string* error)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        *error = "no X display: DISPLAY is not set (Vantroo needs an X11 desktop session)";
        return false;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!ok)
        *error = std::string("cannot open the X display \"") + display + "\"";
    return ok;
}

// The end of the desktop session arrives as a signal; it is handled in the
// event loop through this pipe.
int gSignalPipe[2] = {-1, -1};

void OnEndSignal(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

// Qt ends the process itself when its X connection breaks; the settings are
// saved on the way out all the same.
MainController* gRunningController = nullptr;

void SaveOnExit()
{
    if (MainController* controller = gRunningController) {
        gRunningController = nullptr;
        const std::string error = controller->SaveSettingsQuietly();
        if (!error.empty())
            std::fprintf(stderr, "vantroo: %s\n", ErrorReportText(error).c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Only the first argument counts, byte for byte.
    const std::string first = argc >= 2 ? argv[1] : "";
    if (first == "--version") {
        std::printf("Orbelle Vantroo %s\nProduct version 1.3\nOrbelle Software\n", VANTROO_VERSION);
        return 0;
    }
    if (first == "--help" || first == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (first == "--new-shortcut")
        return NewShortcutClient(argc, argv);
    const bool showMainWindow = first != "tray";

    std::string error;
    if (!DisplayReachable(&error)) {
        std::fprintf(stderr, "vantroo: %s.\n", error.c_str());
        return 1;
    }
    // Hot keys are X11 grabs, so the windows live on X11 too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantroo"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ApplicationIcon());

    InstanceGuard guard;
    if (!guard.Acquire()) {
        if (guard.Error().empty()) {
            ShowAlreadyRunningBox();
            return 0;
        }
        std::fprintf(stderr, "vantroo: %s\n", guard.Error().c_str());
        QMessageBox::critical(nullptr, QStringLiteral("Vantroo"), QString::fromStdString(guard.Error()));
        return 1;
    }

    auto registrar = X11HotKeyRegistrar::Create(&error);
    if (!registrar) {
        std::fprintf(stderr, "vantroo: %s\n", error.c_str());
        return 1;
    }

    const std::string executable = ExecutablePath();
    X11KeyLabels keyLabels;
    FileStorage storage;
    FolderShell shell;
    AutostartEntry startupEntry(AutostartEntryPath(), executable);
    QtMessageUi messages;
    MainController controller(MainControllerServices{*registrar, storage, shell, startupEntry, messages,
                                                     &keyLabels, UserLocaleCompare(),
                                                     SettingsFilePath(executable)});

    TVantrooMainForm mainForm(controller, shell, messages);
    TDlgNewShortcut dialog(&mainForm, &keyLabels);
    controller.AttachViews(&mainForm, &dialog);
    mainForm.FormCreate();
    QObject::connect(&mainForm, &TVantrooMainForm::Closed, &app, &QApplication::quit);

    // The end of the session: no dialogs, but the options are saved first so
    // that a change made since the last save is not lost at log-off.
    bool ending = false;
    auto endSession = [&] {
        if (ending)
            return;
        ending = true;
        gRunningController = nullptr;
        mainForm.EndWithoutClosePath();
        controller.EndCommands();
        const std::string saveError = controller.SaveSettingsQuietly();
        if (!saveError.empty())
            std::fprintf(stderr, "vantroo: %s\n", ErrorReportText(saveError).c_str());
        QApplication::quit();
    };
    registrar->SetConnectionLostHandler(endSession);
    gRunningController = &controller;
    std::atexit(SaveOnExit);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalPipe) != 0) {
        std::perror("vantroo: socketpair");
        return 1;
    }
    QSocketNotifier signalNotifier(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        unsigned char byte;
        while (::read(gSignalPipe[0], &byte, 1) > 0) {
        }
        endSession();
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);

    // Requests from other programs (file-manager actions). The instance lock
    // is held, so a socket file left by a crashed copy may be replaced.
    RequestServer requests([&](const std::string& path, RequestServer::Reply reply) {
        controller.NewShortcutRequest(path, std::move(reply));
    });
    const std::string runtimeDir = PrivateRuntimeDir(&error);
    if (runtimeDir.empty() || !requests.Listen(RequestSocketPath(runtimeDir), &error))
        std::fprintf(stderr, "vantroo: requests from other programs are off: %s\n", error.c_str());

    mainForm.ShowAtStart(showMainWindow);
    const int result = app.exec();
    gRunningController = nullptr;
    return result;
}
