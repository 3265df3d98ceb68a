#include "app/Startup.h"

#include <optional>

#include "core/ShortcutCommand.h"
#include "core/ShortcutText.h"
#include "core/Texts.h"

namespace vantroo {

namespace {

// A copy started in the tray to take the requests of --new-shortcut: like
// `tray`, but beside a running copy it ends quietly, without the "already
// active" box, since another start for a request won the race.
constexpr const char* kTrayForRequests = "--tray-for-requests";

// The usage text with this platform's own switches in their place.
std::string Usage(const IDesktop& desktop)
{
    std::string usage = kUsage;
    usage.replace(usage.find("%PLATFORM%"), 10, desktop.PlatformUsage());
    return usage;
}

bool KnownSwitch(const std::string& argument)
{
    return argument == "--version" || argument == "--help" || argument == "--new-shortcut" ||
           argument == kTrayForRequests || IsShortcutCommandSwitch(argument);
}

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
                desktop.PrintError(kTakesNoRequests);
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
                desktop.PrintError(StartFailedText(*ended));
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
    if (delivery == IDesktop::Delivery::NoAnswer) {
        desktop.PrintError(kNoAnswerInTime);
        return 1;
    }
    return answer;
}

// The hot keys of a table that only the settings file holds: nothing is
// registered, so every key counts as free. Who holds a key is known only
// to a running copy, which tries it. No event loop runs here, so the
// answers come at once.
class UntriedHotKeyRegistrar : public IHotKeyRegistrar {
public:
    void SetHandlers(PressHandler, AnswerHandler onAnswer) override { FOnAnswer = std::move(onAnswer); }
    void Request(const std::vector<BindingRequest>& set) override
    {
        for (const BindingRequest& request : set)
            FOnAnswer(request.Owner, BindingAnswer::Bound());
    }

private:
    AnswerHandler FOnAnswer;
};

// A shortcut command while no copy runs (and none can start meanwhile: the
// caller holds the instance marker): on the settings file, saved as the
// running copy saves it.
ShortcutCommandAnswer RunOnSettingsFile(IDesktop& desktop, const ShortcutCommand& command)
{
    UntriedHotKeyRegistrar registrar;
    MainController controller(desktop.Services(registrar));
    controller.Start();
    // A listing would leave out what the file holds, a change would be
    // refused at the save: say so at once, whatever the command.
    if (!controller.SettingsReadError().empty())
        return {1, "", UnreadableForCommandText(controller.SettingsReadError())};
    ShortcutCommandAnswer answer{1, "", kVantrooEnding};
    controller.RunShortcutCommand(command, [&answer](const ShortcutCommandAnswer& given) { answer = given; });
    if (answer.Status == 0 && command.Action == ShortcutCommand::Verb::Add &&
        command.KeyText.value_or("").find_first_not_of(" \t") != std::string::npos)
        answer.Error = kSavedWhileNotRunning;
    return answer;
}

// The folder of command in the one form the table keeps, as the platform
// spells folders; the refusal of a folder the settings file cannot hold.
// Done by the command line and again by the running copy, for a command
// line from before the form.
std::optional<ShortcutCommandAnswer> TakeCanonicalForm(ShortcutCommand& command, PathStyle paths)
{
    command.Paths = paths;
    if (command.Action == ShortcutCommand::Verb::Add) {
        if (const std::string reason = UnstorableFolderReason(command.Folder); !reason.empty())
            return ShortcutCommandAnswer{1, "", UnstorableFolderText(QuotedListingField(command.Folder, paths), reason)};
    }
    command.Folder = CanonicalFolder(command.Folder, paths);
    return std::nullopt;
}

int Print(IDesktop& desktop, const ShortcutCommandAnswer& answer)
{
    if (!answer.Output.empty())
        desktop.PrintOut(answer.Output);
    if (!answer.Error.empty())
        desktop.PrintError(answer.Error);
    return answer.Status;
}

// Polls while a copy that holds the instance marker starts, before it takes
// requests.
constexpr int kStartingCopyPolls = 200;

int RunShortcutCommandLine(IDesktop& desktop, const std::vector<std::string>& args)
{
    std::string error;
    std::optional<ShortcutCommand> command =
        ParseShortcutCommand(std::vector<std::string>(args.begin() + 1, args.end()), &error);
    if (!command) {
        desktop.PrintError(error + kSeeHelp);
        return kUsageStatus;
    }
    // Blanks around it are no part of the folder, nor of what it is relative to.
    command->Folder = TrimmedFolder(command->Folder);
    if (!command->Folder.empty() && UnstorableFolderReason(command->Folder).empty()) {
        command->Folder = desktop.AbsoluteFolder(command->Folder, &error);
        if (command->Folder.empty()) {
            desktop.PrintError(error);
            return 1;
        }
    }
    if (const auto refusal = TakeCanonicalForm(*command, desktop.FolderStyle()))
        return Print(desktop, *refusal);
    const std::string block = EncodeShortcutCommand(*command);
    for (int poll = 0;; ++poll) {
        std::string answer;
        switch (desktop.SendShortcutCommand(block, &answer, &error)) {
        case IDesktop::Delivery::Answered:
            if (const auto decoded = DecodeShortcutCommandAnswer(answer))
                return Print(desktop, *decoded);
            desktop.PrintError(kUnreadableAnswer);
            return 1;
        case IDesktop::Delivery::Failed:
            desktop.PrintError(error);
            return 1;
        case IDesktop::Delivery::NoAnswer:
            desktop.PrintError(kNoAnswerInTime);
            return 1;
        case IDesktop::Delivery::NotRunning:
            break;
        }
        switch (desktop.AcquireSingleInstance(true, &error)) {
        case IDesktop::Instance::First:
            // A folder opens only through the running copy, which tells of
            // a missing folder in its own window.
            if (command->Action == ShortcutCommand::Verb::Open)
                return Print(desktop, {1, "", kOpenNeedsRunningCopy});
            return Print(desktop, RunOnSettingsFile(desktop, *command));
        case IDesktop::Instance::AlreadyRunning:
            // A copy is starting: it takes the command in a moment.
            if (poll == kStartingCopyPolls) {
                desktop.PrintError(kTakesNoRequests);
                return 1;
            }
            desktop.WaitForCopy(kPollMilliseconds);
            break;
        case IDesktop::Instance::Failed:
            desktop.PrintError(error);
            return 1;
        }
    }
}

}  // namespace

int RunVantroo(IDesktop& desktop, const std::vector<std::string>& args)
{
    const std::string first = args.size() >= 2 ? args[1] : "";
    if (first == "--version") {
        desktop.PrintOut(VersionReport());
        return 0;
    }
    if (first == "--help" || first == "-h") {
        desktop.PrintOut(Usage(desktop));
        return 0;
    }
    if (IsShortcutCommandSwitch(first))
        return RunShortcutCommandLine(desktop, args);
    // A script's mistyped switch must not start Vantroo and wait for it.
    if (first.size() > 2 && first.compare(0, 2, "--") == 0 && !KnownSwitch(first)) {
        std::string usage = Usage(desktop);
        usage.pop_back();
        desktop.PrintError(UnknownSwitchText(first) + "\n" + usage);
        return kUsageStatus;
    }
    if (first == "--new-shortcut") {
        if (args.size() < 3) {
            desktop.PrintError(kNewShortcutNeedsFolder);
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
    controller.Start();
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

    desktop.SetShortcutCommandHandler([&controller, paths = desktop.FolderStyle()](const std::string& block,
                                                                               IDesktop::CommandReply reply) {
        std::optional<ShortcutCommand> command = DecodeShortcutCommand(block);
        if (!command)
            return reply(EncodeShortcutCommandAnswer({kUsageStatus, "", kCommandNotUnderstood}));
        if (const auto refusal = TakeCanonicalForm(*command, paths))
            return reply(EncodeShortcutCommandAnswer(*refusal));
        controller.RunShortcutCommand(*command, [reply](const ShortcutCommandAnswer& answer) {
            reply(EncodeShortcutCommandAnswer(answer));
        });
    });
    auto requests = desktop.ListenForRequests(
        [&](const std::string& path, std::function<void()> reply, std::function<bool()> callerWaits) {
            return controller.NewShortcutRequest(path, std::move(reply), std::move(callerWaits));
        },
        &error);
    if (!requests)
        desktop.PrintError(RequestsOffText(error));

    controller.ShowAtStart(showMainWindow);
    const int result = desktop.RunEventLoop();
    desktop.OnSessionEnd(nullptr);  // what it would touch ends here
    desktop.SetShortcutCommandHandler(nullptr);
    return result;
}

}  // namespace vantroo
