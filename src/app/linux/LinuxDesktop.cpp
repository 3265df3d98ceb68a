// The Linux desktop's composition: the services every Linux desktop shares,
// the hot keys of the session (chosen in HotKeyBackendChoice), the Qt views,
// and the session's end as a signal or as the X connection closing.

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QMessageBox>
#include <QPixmapCache>
#include <QTimer>

#include <xcb/xcb.h>

#include "app/Desktop.h"
#include "app/linux/HotKeyBackendChoice.h"
#include "core/LazyShortcutDialog.h"
#include "core/Texts.h"
#include "platform/gnome/GnomeShortcutRegistrar.h"
#include "platform/linux/AtspiFileDialogs.h"
#include "platform/linux/AutostartEntry.h"
#include "platform/linux/Collation.h"
#include "platform/linux/ControlRequests.h"
#include "platform/linux/DesktopTexts.h"
#include "platform/linux/FileStorage.h"
#include "platform/linux/FolderShell.h"
#include "platform/linux/InstanceGuard.h"
#include "platform/linux/Paths.h"
#include "platform/linux/RequestClient.h"
#include "platform/linux/RequestServer.h"
#include "platform/linux/RuntimeDir.h"
#include "platform/linux/SessionBus.h"
#include "platform/linux/SessionEndSignals.h"
#include "platform/linux/StartedCopy.h"
#include "platform/x11/X11ActiveWindow.h"
#include "platform/x11/X11KeyLabels.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/ShortcutDialog.h"
#include "ui/qt/QtMessageUi.h"


namespace vantroo {

namespace {

// Shown once, without holding up whatever Vantroo is doing; on the terminal
// as well, where there is one.
void ShowNotice(const std::string& text)
{
    std::fprintf(stderr, "vantroo: %s\n", text.c_str());
    auto* notice = new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle), QString::fromStdString(text),
                                   QMessageBox::Ok);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->show();
}

class QtMainWindow : public IMainWindow {
public:
    QtMainWindow(MainController& controller, const IKeyLabels* keyLabels)
        : FForm(controller, LinuxDesktopTexts()),
          FDialog([this, keyLabels] { return std::make_unique<ShortcutDialog>(&FForm, keyLabels); })
    {
        controller.AttachViews(&FForm, &FDialog);
    }
    void OnClosed(std::function<void()> handler) override
    {
        QObject::connect(&FForm, &MainWindow::Closed, [handler = std::move(handler)] { handler(); });
    }

private:
    MainWindow FForm;
    LazyShortcutDialog FDialog;  // after the form, its parent
};

class SocketRequestListener : public IRequestListener {
public:
    explicit SocketRequestListener(IDesktop::RequestHandler handler)
        : FServer([handler = std::move(handler)](const std::string& path, RequestServer::Reply reply) {
              handler(path, reply, [reply] { return reply.ClientWaits(); });
          })
    {
    }
    RequestServer& Server() { return FServer; }

private:
    RequestServer FServer;
};

class LinuxDesktop : public IDesktop {
public:
    LinuxDesktop(int& argc, char** argv) : FArgc(argc), FArgv(argv) {}

    // fwrite: --list -z writes zero bytes.
    void PrintOut(const std::string& text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    void PrintError(const std::string& line) override { std::fprintf(stderr, "vantroo: %s\n", line.c_str()); }

    Delivery SendNewShortcutRequest(const std::string& folder, int* answer, std::string* error) override
    {
        *answer = vantroo::SendNewShortcutRequest(folder, error);
        if (*answer == kVantrooNotRunning)
            return Delivery::NotRunning;
        if (*answer == kRequestNotTaken)
            return Delivery::NoAnswer;
        return *answer == kRequestFailed ? Delivery::Failed : Delivery::Answered;
    }

    Delivery SendShortcutCommand(const std::string& command, std::string* answer, std::string* error) override
    {
        const int result = vantroo::SendShortcutCommand(command, answer, error);
        if (result == kVantrooNotRunning)
            return Delivery::NotRunning;
        if (result == kRequestNotTaken)
            return Delivery::NoAnswer;
        return result == 0 ? Delivery::Answered : Delivery::Failed;
    }

    std::string AbsoluteFolder(const std::string& folder, std::string* error) override
    {
        return AbsoluteFolderPath(folder, error);
    }

    std::string PlatformUsage() const override
    {
        return "  --hotkey CODE         hand a press of the hot key CODE to the running Vantroo\n"
               "                        (the command of GNOME's custom shortcuts)\n";
    }

    void SetShortcutCommandHandler(CommandHandler handler) override { FCommandHandler = std::move(handler); }

    bool StartCopy(const std::vector<std::string>& args, std::string* error) override
    {
        return FStartedCopy.Start(ExecutablePath(), args, error);
    }

    std::optional<int> WaitForCopy(int milliseconds) override { return FStartedCopy.Wait(milliseconds); }

    bool Open(std::string* error) override
    {
        // Before anything connects to the bus, Qt included.
        KeepToTheUsersSessionBus();
        // Asked before Qt starts, which would abort without a display.
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            *error = WaylandSession()
                         ? "no X display: DISPLAY is not set (Vantroo's windows need XWayland)"
                         : "no X display: DISPLAY is not set (Vantroo needs an X11 desktop session)";
            return false;
        }
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const bool reachable = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        if (!reachable) {
            *error = std::string("cannot open the X display \"") + display + "\"";
            return false;
        }
        // The windows live on X11, XWayland in a Wayland session: the X11
        // grabs need them there when the desktop has no global shortcuts,
        // and there a centred dialog and an always-on-top box stay where
        // they are put, which a Wayland compositor may ignore. The tray
        // icon is a StatusNotifierItem either way.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "xcb");
        // Qt's X11 plugin crashes on an XInput 2 "device changed" event
        // about a device it has not met yet (in QInputDevice::seatName),
        // which Xwayland sends when the seat gets its first keyboard and an
        // X server may send whenever one is plugged in: 6.8.2 did, and
        // 6.11.2 still does when the new device is a slave pointer
        // (populateTouchDevices). Vantroo takes no touch, tablet or smooth
        // scrolling input, so Qt goes without XInput 2: keys, clicks and the
        // wheel come through the core protocol. Only Qt's own start reads
        // the switch: the programs Vantroo starts do not inherit it.
        const bool withoutXInput2 = !qEnvironmentVariableIsSet("QT_XCB_NO_XI2");
        if (withoutXInput2)
            qputenv("QT_XCB_NO_XI2", "1");
        // Qt (6.11 and later) registers the application with the desktop
        // portal itself, by this name, as it starts.
        QGuiApplication::setDesktopFileName(QString::fromUtf8(kApplicationId));
        FApplication.emplace(FArgc, FArgv);
        if (withoutXInput2)
            qunsetenv("QT_XCB_NO_XI2");
        QApplication::setApplicationName(QStringLiteral("Vantroo"));
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setWindowIcon(ApplicationIcon());
        // Qt's pixmap cache flushes itself on a 30 s timer once anything is
        // in it, which wakes Vantroo in the tray; the few pixmaps it would
        // keep are cheap to draw again.
        QPixmapCache::setCacheLimit(0);
        return true;
    }

    Instance AcquireSingleInstance(bool quietly, std::string* error) override
    {
        if (FGuard.Acquire())
            return Instance::First;
        if (FGuard.Error().empty()) {
            // Without a tray icon to point at, the running copy shows its
            // window instead (it answers 0 when it has).
            if (!quietly && SendControlRequest(kShowRequest, nullptr) != 0)
                ShowAlreadyActiveBox();
            return Instance::AlreadyRunning;
        }
        *error = FGuard.Error();
        return Instance::Failed;
    }

    void ShowStartError(const std::string& message) override
    {
        PrintError(message);
        QMessageBox::critical(nullptr, QString::fromUtf8(kApplicationTitle), QString::fromStdString(message));
    }

    std::unique_ptr<IHotKeyRegistrar> CreateRegistrar(std::string* error) override
    {
        HotKeyBackendNeeds needs;
        needs.Labels = &FKeyLabels;
        needs.Notify = ShowNotice;
        needs.Log = [this](const std::string& line) { PrintError(line); };
        needs.SessionEnded = [this] { FSessionEnd.End(); };
        HotKeyBackend backend = ChooseHotKeyBackend(needs, error);
        FGnome = backend.Gnome;
        return std::move(backend.Registrar);
    }

    MainControllerServices Services(IHotKeyRegistrar& registrar) override
    {
        const std::string executable = ExecutablePath();
        FStartupEntry.emplace(AutostartEntryPath(), executable, FormerAutostartEntryPath());
        const std::string folder = executable.substr(0, executable.rfind('/'));
        FFileDialogs.emplace(ActiveX11Window, WaylandSession());
        return MainControllerServices{registrar,   FStorage,           FShell,
                                      *FStartupEntry, FMessages,       &FKeyLabels,
                                      UserLocaleCompare(), SettingsFilePath(executable),
                                      [folder] { return HelpDocumentPath(folder); },
                                      0,
                                      [](int ms, std::function<void()> call) {
                                          QTimer::singleShot(ms, qApp, std::move(call));
                                      },
                                      5000,
                                      [this](const std::string& text) { PrintError(text); },
                                      &*FFileDialogs};
    }

    std::unique_ptr<IMainWindow> CreateMainWindow(MainController& controller) override
    {
        FController = &controller;
        return std::make_unique<QtMainWindow>(controller, &FKeyLabels);
    }

    void OnSessionEnd(std::function<void()> handler) override { FSessionEnd.Watch(std::move(handler)); }

    std::unique_ptr<IRequestListener> ListenForRequests(RequestHandler handler, std::string* error) override
    {
        // The instance lock is held, so a socket file left by a crashed copy
        // may be replaced.
        auto listener = std::make_unique<SocketRequestListener>(std::move(handler));
        listener->Server().SetControlHandler(
            [this](const std::string& request, RequestServer::ControlReply reply) {
                AnswerControlRequest(request, reply, FControlActions);
            });
        const std::string runtimeDir = PrivateRuntimeDir(error);
        if (runtimeDir.empty() || !listener->Server().Listen(RequestSocketPath(runtimeDir), error))
            return nullptr;
        return listener;
    }

    int RunEventLoop() override
    {
        // Reading the settings and building the table left freed memory on
        // the heap; give it back before Vantroo settles in the tray.
        ::malloc_trim(0);
        const int result = QApplication::exec();
        FSessionEnd.EventLoopReturned();
        return result;
    }

    void Quit() override { QApplication::quit(); }

private:
    // What Vantroo's own commands ask of the running copy; the listener,
    // and with it these actions, ends before the window and the registrar.
    const ControlRequestActions FControlActions{
        [this] { return FController && FController->ShowForAnotherStart(); },
        [this](ShortcutCode code) {
            GnomeShortcutRegistrar* gnome = FGnome ? FGnome() : nullptr;
            return gnome ? gnome->PressOf(code) : std::function<void()>();
        },
        [this](const std::string& command, std::function<void(const std::string&)> reply) {
            if (!FCommandHandler)
                return false;
            FCommandHandler(command, std::move(reply));
            return true;
        },
    };

    int& FArgc;
    char** FArgv;
    std::optional<QApplication> FApplication;
    InstanceGuard FGuard;
    StartedCopy FStartedCopy;
    X11KeyLabels FKeyLabels;
    FileStorage FStorage;
    FolderShell FShell;
    std::optional<AtspiFileDialogSwitcher> FFileDialogs;
    std::optional<AutostartEntry> FStartupEntry;
    QtMessageUi FMessages;
    SessionEndSignals FSessionEnd;
    CommandHandler FCommandHandler;
    // GNOME's custom shortcuts while they are the way in use (null otherwise).
    std::function<GnomeShortcutRegistrar*()> FGnome;
    MainController* FController = nullptr;  // likewise
};

}  // namespace

std::unique_ptr<IDesktop> CreateDesktop(int argc, char** argv)
{
    // QApplication keeps a reference to argc for its whole life.
    static int savedArgc = argc;
    return std::make_unique<LinuxDesktop>(savedArgc, argv);
}

}  // namespace vantroo
