#include "app/Startup.h"

#include <optional>

namespace vantroo {

namespace {

constexpr const char* kUsage =
    "Usage: vantroo [tray]\n"
    "       vantroo --new-shortcut FOLDER...\n"
    "       vantroo --version\n"
    "\n"
    "Binds system-wide hot keys to folders; lives in the tray.\n"
    "  tray                  start without showing the window\n"
    "  --new-shortcut FOLDER ask Vantroo to create a shortcut for FOLDER, starting it\n"
    "                        in the tray when it is not running\n"
    "  --version             print the version and exit\n";

// A copy started in the tray to take the requests of --new-shortcut: like
// `tray`, but beside a running copy it ends quietly, without the "already
// active" box, since another start for a request won the race.
constexpr const char* kTrayForRequests = "--tray-for-requests";

// Between looks at whether a started copy takes requests yet.
constexpr int kPollMilliseconds = 50;
// A copy that found another one starting has ended; the other is given this
// long (doubled each time) to take requests before a copy is started again,
// in case it ended without ever taking one.
constexpr int kFirstPatiencePolls = 20;
constexpr int kMaxStarts = 6;

// Hands folder to the running Vantroo and waits for its answer; when none
// runs, starts one in the tray and hands the folder to that, the same way.
// Answers the exit code for this folder.
int RequestNewShortcut(IDesktop& desktop, const std::string& folder)
{
    std::string error;
    int answer = 0;
    IDesktop::Delivery delivery = desktop.SendNewShortcutRequest(folder, &answer, &error);
    bool copyStarting = false;
    int startIn = 0;
    int patience = kFirstPatiencePolls;
    int starts = 0;
    while (delivery == IDesktop::Delivery::NotRunning) {
        if (!copyStarting && startIn-- <= 0) {
            if (starts++ == kMaxStarts) {
                desktop.PrintError("Vantroo is running but takes no requests.");
                return 1;
            }
            if (!desktop.StartCopy({kTrayForRequests}, &error)) {
                desktop.PrintError(error);
                return 1;
            }
            copyStarting = true;
        }
        const std::optional<int> ended = desktop.WaitForCopy(kPollMilliseconds);
        delivery = desktop.SendNewShortcutRequest(folder, &answer, &error);
        if (ended && copyStarting && delivery == IDesktop::Delivery::NotRunning) {
            copyStarting = false;
            if (*ended != kExitAnotherCopyRuns) {
                desktop.PrintError("Vantroo is not running, and starting it failed (exit status " +
                                   std::to_string(*ended) + ").");
                return 1;
            }
            startIn = patience;
            patience *= 2;
        } else if (ended) {
            copyStarting = false;
        }
    }
    if (delivery == IDesktop::Delivery::Failed) {
        desktop.PrintError(error);
        return 1;
    }
    return answer;
}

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
        // One dialog after another, as a file manager hands several folders.
        for (auto folder = args.begin() + 2; folder != args.end(); ++folder) {
            if (const int result = RequestNewShortcut(desktop, *folder); result != 0)
                return result;
        }
        return 0;
    }
    const bool forRequests = first == kTrayForRequests;
    const bool showMainWindow = first != "tray" && !forRequests;

    std::string error;
    if (!desktop.Open(&error)) {
        desktop.PrintError(error + ".");
        return 1;
    }
    switch (desktop.AcquireSingleInstance(forRequests, &error)) {
    case IDesktop::Instance::First:
        break;
    case IDesktop::Instance::AlreadyRunning:
        return forRequests ? kExitAnotherCopyRuns : 0;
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
