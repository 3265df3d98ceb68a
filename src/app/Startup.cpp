#include "app/Startup.h"

namespace vantroo {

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

}  // namespace

int RunVantroo(IDesktop& desktop, const std::vector<std::string>& args)
{
    const std::string first = args.size() >= 2 ? args[1] : "";
    if (first == "--version") {
        desktop.PrintOut(std::string("Orbelle Vantroo ") + VANTROO_VERSION +
                         "\nProduct version 1.3\nOrbelle Software\n");
        return 0;
    }
    if (first == "--help" || first == "-h") {
        desktop.PrintOut(kUsage);
        return 0;
    }
    if (first == "--new-shortcut") {
        if (args.size() < 3) {
            desktop.PrintError("--new-shortcut needs a folder.");
            return 2;
        }
        return desktop.SendNewShortcutRequests({args.begin() + 2, args.end()});
    }
    const bool showMainWindow = first != "tray";

    std::string error;
    if (!desktop.Open(&error)) {
        desktop.PrintError(error + ".");
        return 1;
    }
    switch (desktop.AcquireSingleInstance(&error)) {
    case IDesktop::Instance::First:
        break;
    case IDesktop::Instance::AlreadyRunning:
        return 0;
    case IDesktop::Instance::Failed:
        desktop.ShowStartError(error);
        return 1;
    }

    // Declared in the order of their lifetimes: the bindings give up their
    // keys through the registrar, the window forwards to the controller.
    auto registrar = desktop.CreateRegistrar(&error);
    if (!registrar) {
        desktop.PrintError(error);
        return 1;
    }
    MainController controller(desktop.Services(*registrar));
    auto window = desktop.CreateMainWindow(controller);
    window->FormCreate();
    window->OnClosed([&] { desktop.Quit(); });

    // The end of the session: no dialogs, but the settings are saved first so
    // that a change made since the last save is not lost at log-off.
    desktop.OnSessionEnd([&] {
        if (controller.Finished())
            return;
        const std::string saveError = controller.EndSession();
        if (!saveError.empty())
            desktop.PrintError(ErrorReportText(saveError));
        desktop.Quit();
    });

    auto requests = desktop.ListenForRequests(
        [&](const std::string& path, std::function<void()> reply) {
            controller.NewShortcutRequest(path, std::move(reply));
        },
        &error);
    if (!requests)
        desktop.PrintError("requests from other programs are off: " + error);

    window->ShowAtStart(showMainWindow);
    const int result = desktop.RunEventLoop();
    desktop.OnSessionEnd(nullptr);  // what it would touch ends here
    return result;
}

}  // namespace vantroo
