// The Windows composition: the Win32 services, the Win32 views, requests as
// WM_COPYDATA to the main window, and the session's end as WM_ENDSESSION.

#include <windows.h>
#include <objbase.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "app/Desktop.h"
#include "platform/win32/Collation.h"
#include "platform/win32/CopyData.h"
#include "platform/win32/DesktopTexts.h"
#include "platform/win32/FileStorage.h"
#include "platform/win32/FileDialogSwitcher.h"
#include "platform/win32/FolderShell.h"
#include "platform/win32/Win32HotKeyRegistrar.h"
#include "platform/win32/InstanceMutex.h"
#include "platform/win32/KeyLabels.h"
#include "platform/win32/Paths.h"
#include "platform/win32/RunEntry.h"
#include "platform/win32/StartedCopy.h"
#include "platform/win32/Text.h"
#include "ui/win32/MainWindow.h"
#include "ui/win32/ShortcutDialog.h"
#include "ui/win32/Win32Views.h"

namespace vantroo {

namespace {

// Calls waiting for their timer, by its id: SetTimer without a window calls
// its procedure from the message loop.
std::map<UINT_PTR, std::function<void()>>& LaterCalls()
{
    static std::map<UINT_PTR, std::function<void()>> calls;
    return calls;
}

void CALLBACK LaterTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    auto& calls = LaterCalls();
    auto call = calls.find(id);
    if (call == calls.end())
        return;
    std::function<void()> run = std::move(call->second);
    calls.erase(call);
    run();
}

void RunLater(int ms, std::function<void()> call)
{
    const UINT_PTR id = ::SetTimer(nullptr, 0, UINT(ms < 0 ? 0 : ms), LaterTimerProc);
    if (id)
        LaterCalls()[id] = std::move(call);
}

}  // namespace

namespace {

// Text for the terminal that started Vantroo, if any: a program of the
// windows subsystem has no console of its own.
void WriteToTerminal(DWORD stream, const std::string& text)
{
    HANDLE handle = ::GetStdHandle(stream);
    if (!handle || handle == INVALID_HANDLE_VALUE) {
        if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED)
            return;
        handle = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return;
        ::SetStdHandle(stream, handle);
    }
    DWORD mode = 0;
    DWORD written = 0;
    if (::GetConsoleMode(handle, &mode)) {
        const std::wstring wide = Widen(text);
        ::WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
    } else {
        ::WriteFile(handle, text.data(), DWORD(text.size()), &written, nullptr);
    }
}

class WindowRequestListener : public IRequestListener {
public:
    explicit WindowRequestListener(std::function<void()> stop) : FStop(std::move(stop)) {}
    ~WindowRequestListener() override { FStop(); }

private:
    std::function<void()> FStop;
};

// The main window (window class "TVantrooMainForm") with its tray icon and
// shortcut dialog, attached to the controller as its views. The hot-key
// control names keys itself, from the keyboard layout.
class Win32MainWindow : public IMainWindow {
public:
    Win32MainWindow(MainController& controller, PlatformTexts texts, Win32WindowHooks hooks)
        : FController(controller), FForm(controller, std::move(texts), std::move(hooks)), FDialog(FForm.Handle())
    {
        controller.AttachViews(&FForm, &FDialog);
    }
    ~Win32MainWindow() override { FController.AttachViews(nullptr, nullptr); }
    HWND Handle() const { return FForm.Handle(); }
    void OnClosed(std::function<void()> handler) override { FForm.SetOnClosed(std::move(handler)); }

private:
    MainController& FController;
    win32::MainWindow FForm;
    win32::ShortcutDialog FDialog;
};

class WindowsDesktop : public IDesktop {
public:
    void PrintOut(const std::string& text) override { WriteToTerminal(STD_OUTPUT_HANDLE, text); }
    void PrintError(const std::string& line) override { WriteToTerminal(STD_ERROR_HANDLE, "vantroo: " + line + "\n"); }

    Delivery SendNewShortcutRequest(const std::string& folder, int* answer, std::string* error) override
    {
        *answer = vantroo::SendNewShortcutRequest(folder, error);
        if (*answer == kVantrooNotRunning)
            return Delivery::NotRunning;
        if (*answer == kRequestNotTaken)
            return Delivery::NoAnswer;
        if (*answer == kRequestQueued)
            *answer = 0;  // taken, its dialog follows the one open now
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

    std::string AbsoluteFolder(const std::string& folder, std::string*) override
    {
        return AbsoluteFolderPath(folder);
    }

    PathStyle FolderStyle() const override { return PathStyle::Windows; }

    std::string PlatformUsage() const override
    {
        return "  --add-explorer-verb   add \"Add Folder Shortcut\" to Explorer's menu of folders\n"
               "  --remove-explorer-verb  remove it again\n";
    }

    void SetShortcutCommandHandler(CommandHandler handler) override { FCommands = std::move(handler); }

    bool StartCopy(const std::vector<std::string>& args, std::string* error) override
    {
        return FStartedCopy.Start(ExecutablePath(), args, error);
    }

    std::optional<int> WaitForCopy(int milliseconds) override { return FStartedCopy.Wait(milliseconds); }

    // COM is entered by the folder opener at its first call, the folder
    // browser enters it itself.
    bool Open(std::string*) override { return true; }

    Instance AcquireSingleInstance(bool quietly, std::string*) override
    {
        if (FMutex.Acquire(kApplicationTitle))
            return Instance::First;
        if (!quietly)
            ShowAlreadyActiveBox();
        return Instance::AlreadyRunning;
    }

    void ShowStartError(const std::string& message) override
    {
        PrintError(message);
        ::MessageBoxW(nullptr, Widen(message).c_str(), Widen(kApplicationTitle).c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST);
    }

    std::unique_ptr<IHotKeyRegistrar> CreateRegistrar(std::string* error) override
    {
        return Win32HotKeyRegistrar::Create(error);
    }

    MainControllerServices Services(IHotKeyRegistrar& registrar) override
    {
        const std::string executable = ExecutablePath();
        FStartupEntry.emplace(executable);
        FFileDialogs.emplace();
        return MainControllerServices{registrar,
                                      FStorage,
                                      FShell,
                                      *FStartupEntry,
                                      *FMessages,
                                      &FKeyLabels,
                                      UserLocaleCompare(),
                                      SettingsFilePath(executable, RoamingAppDataFolder()),
                                      // Opened whether it is there or not: the shell's answer is not examined.
                                      [executable] { return HelpDocumentPath(executable); },
                                      // A second copy only says where the first one is: without a
                                      // notification area the window is shown after a while.
                                      10000,
                                      RunLater,
                                      5000,
                                      {},
                                      &*FFileDialogs};
    }

    std::unique_ptr<IMainWindow> CreateMainWindow(MainController& controller) override
    {
        Win32WindowHooks hooks;
        hooks.OnCopyData = [this](const std::string& path, std::uintptr_t sender) { return Request(path, sender); };
        hooks.OnShortcutCommand = [this, &controller](const std::string& block,
                                                     std::uintptr_t sender) -> std::intptr_t {
            // An ending Vantroo leaves the command to the settings file.
            if (!FCommands || controller.Finished())
                return kCopyDataNotTaken;
            // A sender that gave up while this window did not take messages
            // has told the user that nothing was done: so nothing is.
            if (!TellRequestTaken(sender, std::uintptr_t(FMainWindow)))
                return kRequestFailed;
            // The answer goes to the sender's window, at once or, when a new
            // key waits for the system's answer, a moment later: the sender,
            // told the command is taken, waits for it either way.
            const auto main = std::uintptr_t(FMainWindow);
            auto answeredNow = std::make_shared<std::optional<bool>>();
            auto during = std::make_shared<bool>(true);
            FCommands(block, [sender, main, answeredNow, during](const std::string& answer) {
                const bool sent = SendShortcutAnswer(sender, main, answer);
                if (*during)
                    *answeredNow = sent;
            });
            *during = false;
            if (*answeredNow)
                return **answeredNow ? 0 : kRequestFailed;
            ::ReplyMessage(kRequestTaken);
            return kRequestTaken;
        };
        hooks.OnEndSession = [this] {
            if (auto end = std::exchange(FSessionEnd, nullptr))
                end();
        };
        auto window = std::make_unique<Win32MainWindow>(controller, WindowsDesktopTexts(), std::move(hooks));
        FMainWindow = window->Handle();
        return window;
    }

    void OnSessionEnd(std::function<void()> handler) override { FSessionEnd = std::move(handler); }

    std::unique_ptr<IRequestListener> ListenForRequests(RequestHandler handler, std::string*) override
    {
        FRequests = std::move(handler);
        return std::make_unique<WindowRequestListener>([this] { FRequests = nullptr; });
    }

    // The loop ends on WM_QUIT, and also as soon as a message it dispatched
    // returns after Quit: a loop nested inside one (the shell's, a box's)
    // may take the WM_QUIT for itself. Vantroo would then run on after the
    // end of the session had saved and finished it, its keys and window
    // alive, every request answered "not taken" for ever.
    int RunEventLoop() override
    {
        MSG message{};
        while (!FQuitting && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        return 0;
    }

    void Quit() override
    {
        FQuitting = true;
        ::PostQuitMessage(0);
    }

private:
    // Inside the window's WM_COPYDATA. A sender with a window (wParam) is
    // told first that its request is taken, which it must still be waiting
    // to hear, else nothing is done; then it is released at once
    // (kRequestTaken), and told through its window when the command has
    // ended, however long the dialog takes or waits for its turn. A request
    // that comes while the dialog serves another command waits in the queue:
    // waiting here would need a loop nested inside the running command's,
    // which could only end after it and so would hold that command up for
    // ever.
    //
    // A sender without a window (from before "taken") is answered as then: a
    // request that finds the dialog free runs here, and its sender is
    // answered (0) the moment its command ends; a queued one is answered at
    // once (kRequestQueued).
    std::intptr_t Request(const std::string& path, std::uintptr_t sender)
    {
        if (!FRequests)
            return kCopyDataNotTaken;
        if (sender) {
            const auto main = std::uintptr_t(FMainWindow);
            if (!TellRequestTaken(sender, main))
                return kRequestFailed;
            ::ReplyMessage(kRequestTaken);
            FRequests(
                path, [sender, main] { TellRequestEnded(sender, main, 0); },
                // Its window goes with the sender: gone, it no longer waits.
                [sender] { return ::IsWindow(reinterpret_cast<HWND>(sender)) != FALSE; });
            return kRequestTaken;
        }
        auto state = std::make_shared<RequestState>(RequestState::Running);
        const RequestAnswer answer = FRequests(path, [state] {
            if (*state == RequestState::Running) {
                *state = RequestState::Ended;
                // The sender waits no longer than its own command, even when
                // queued ones run after it within this same message.
                ::ReplyMessage(0);
            }
        }, nullptr);
        if (*state == RequestState::Ended)
            return 0;
        *state = RequestState::Queued;
        // Not queued but not ended either: the dialog has closed and its new
        // key waits for the system's answer, which this sender cannot hear.
        return answer == RequestAnswer::Queued ? kRequestQueued : 0;
    }

    enum class RequestState { Running, Ended, Queued };

    InstanceMutex FMutex;
    StartedCopy FStartedCopy;
    Win32KeyLabels FKeyLabels;
    Win32FileStorage FStorage;
    Win32FolderShell FShell;
    std::optional<Win32FileDialogSwitcher> FFileDialogs;
    std::optional<RunEntry> FStartupEntry;
    std::unique_ptr<IMessageUi> FMessages = CreateWin32MessageUi();
    std::function<void()> FSessionEnd;
    RequestHandler FRequests;
    CommandHandler FCommands;
    HWND FMainWindow = nullptr;  // the requests' window, while it lives
    bool FQuitting = false;
};

}  // namespace

std::unique_ptr<IDesktop> CreateDesktop(int, char**)
{
    return std::make_unique<WindowsDesktop>();
}

}  // namespace vantroo
