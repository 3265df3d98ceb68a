// The command line's shortcut commands on the real vantroo.exe: with Vantroo
// running (through WM_COPYDATA; its keys change at once) and with nothing
// running (the settings file alone). The output goes to the standard
// handles the test hands it, as a console or a redirection would.

#include "Harness.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace vantroo_harness;

struct Outcome {
    long Status = -1;
    std::string Out;
    std::string Err;
};

const std::string kUnable =
    "vantroo: Unable to register shortcut.  Another system shortcut with the same hotkey probably exists.\n";
const std::string kNotTried =
    "vantroo: Vantroo is not running: the shortcut is saved, and its key is tried when Vantroo starts.\n";
const std::string kWeak =
    " is a weak shortcut: shortcuts should have two or more modifiers (Alt, Ctrl, or Shift) to avoid "
    "interfering with other applications. Add --force to use it all the same.\n";

class CommandLine : public VantrooSystem {
protected:
    // Runs vantroo.exe with arguments, its output into files, and waits.
    Outcome Run(const std::wstring& arguments)
    {
        // Files of their own each time: a process Wine starts for the first
        // window of the session (its desktop) inherits them and lives on.
        const std::wstring run = std::to_wstring(FRuns++);
        const fs::path out = FFolder / (L"out" + run + L".txt"), err = FFolder / (L"err" + run + L".txt");
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        HANDLE outFile = ::CreateFileW(out.c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS, 0, nullptr);
        HANDLE errFile = ::CreateFileW(err.c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = outFile;
        startup.hStdError = errFile;
        PROCESS_INFORMATION process{};
        std::wstring commandLine = L"\"" + FExe.wstring() + L"\" " + arguments;
        Outcome outcome;
        const std::wstring folder = FFolder.wstring();
        if (::CreateProcessW(FExe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                             &startup, &process)) {
            if (::WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
                DWORD code = 0;
                ::GetExitCodeProcess(process.hProcess, &code);
                outcome.Status = long(code);
            } else {
                ::TerminateProcess(process.hProcess, 99);
            }
            ::CloseHandle(process.hProcess);
            ::CloseHandle(process.hThread);
        } else {
            ADD_FAILURE() << "cannot start vantroo.exe: " << ::GetLastError();
        }
        ::CloseHandle(outFile);
        ::CloseHandle(errFile);
        outcome.Out = ReadBytes(out);
        outcome.Err = ReadBytes(err);
        return outcome;
    }
    void ExpectOutcome(const std::wstring& arguments, long status, const std::string& out, const std::string& err)
    {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.Status, status) << Utf8(arguments) << "\n" << outcome.Err;
        EXPECT_EQ(outcome.Out, out) << Utf8(arguments);
        EXPECT_EQ(outcome.Err, err) << Utf8(arguments);
    }
    static std::wstring Quoted(const fs::path& path) { return L"\"" + path.wstring() + L"\""; }
    int FRuns = 0;
};

TEST_F(CommandLine, WithNothingRunningEachSwitchWorksOnTheSettingsFile)
{
    const fs::path docs = FFolder / L"docs", music = FFolder / (L"music " + kCyrillic), gone = FFolder / L"gone";
    fs::create_directories(docs);
    fs::create_directories(music);
    const std::string d = Utf8(docs.wstring()), m = Utf8(music.wstring()), g = Utf8(gone.wstring());
    // UTF-8 with its mark: a file without one is read in the ANSI code page.
    WriteBytes(FIni, "\xEF\xBB\xBF; mine\r\n[Options]\r\nRunOnStarup=0\r\n[Shortcuts]\r\nCount=1\r\n0Path=" + m +
                         "\r\n0ShortCut=" + std::to_string(kCtrlAlt | 'M') + "\r\n");

    ExpectOutcome(L"--list", 0, "Ctrl+Alt+M\t" + m + "\n", "");
    ExpectOutcome(L"--add docs \"ctrl + alt + d\"", 0, "", kNotTried);  // relative to the current folder
    ExpectOutcome(L"--add " + Quoted(docs), 0, "", "");
    // Loaded again, they keep the file's order.
    ExpectOutcome(L"--list", 0, "\t" + d + "\nCtrl+Alt+D\t" + d + "\nCtrl+Alt+M\t" + m + "\n", "");
    EXPECT_FALSE(CtrlAltHeld('D')) << "nothing runs to hold it";

    const std::string before = ReadBytes(FIni);
    ExpectOutcome(L"--add " + Quoted(docs) + L" Ctrl+Alt+M", 1, "", "vantroo: Ctrl+Alt+M is already the hot key of " + m + ".\n");
    ExpectOutcome(L"--add gone Ctrl+Alt+G", 1, "",
                  "vantroo: The folder \"" + g + "\" is either invalid or is a removable drive without media "
                  "present. Add --force to use it all the same.\n");
    ExpectOutcome(L"--add docs Alt+D", 1, "", "vantroo: Alt+D" + kWeak);
    ExpectOutcome(L"--add docs Ctrl+Alt+Dee", 1, "",
                  "vantroo: \"Ctrl+Alt+Dee\" is no key combination: write it as the list shows keys, e.g. Ctrl+Alt+D.\n");
    ExpectOutcome(L"--add", 2, "", "vantroo: --add needs a folder. See vantroo --help.\n");
    EXPECT_EQ(ReadBytes(FIni), before) << "a refusal changes nothing";

    // The second of one folder by its key; then the other, named in other capitals.
    ExpectOutcome(L"--remove docs Ctrl+Alt+D", 0, "", "");
    ExpectOutcome(L"--remove DOCS\\", 0, "", "");
    ExpectOutcome(L"--add --force gone Alt+G", 0, "", kNotTried);
    ExpectOutcome(L"--list", 0, "Alt+G\t" + g + "\nCtrl+Alt+M\t" + m + "\n", "");
    // Saved in the encoding the settings rules choose; the list above read it back.
    const std::string file = ReadBytes(FIni);

    // A read-only file: a clear error, and the file as it was.
    ::SetFileAttributesW(FIni.c_str(), FILE_ATTRIBUTE_READONLY);
    ExpectOutcome(L"--remove gone", 1, "", "vantroo: Unable to write to " + Utf8(FIni.wstring()) + ".\n");
    ::SetFileAttributesW(FIni.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(FIni), file);
}

TEST_F(CommandLine, UnknownSwitchesStartNothingAndHelpNamesEverySwitch)
{
    const Outcome unknown = Run(L"--lsit");
    EXPECT_EQ(unknown.Status, 2);
    EXPECT_EQ(unknown.Out, "");
    EXPECT_EQ(unknown.Err.rfind("vantroo: unknown switch --lsit\nUsage: vantroo [tray]\n", 0), 0u) << unknown.Err;
    EXPECT_EQ(::FindWindowW(L"TVantrooMainForm", nullptr), nullptr);

    const Outcome help = Run(L"--help");
    EXPECT_EQ(help.Status, 0);
    for (const char* name : {"tray", "--new-shortcut", "--list", "--add", "--force", "--remove", "--tray-for-requests",
                             "--add-explorer-verb", "--remove-explorer-verb", "--help", "--version"})
        EXPECT_NE(help.Out.find(std::string("  ") + name), std::string::npos) << name;
}

TEST_F(CommandLine, WithVantrooRunningKeysChangeAtOnceAndTheFileIsSaved)
{
    const fs::path docs = FFolder / L"docs";
    fs::create_directories(docs);
    const std::string d = Utf8(docs.wstring());
    WriteBytes(FIni, "[Options]\r\nConfirmExit=0\r\nRunOnStarup=0\r\n");
    Start(L"tray");

    ExpectOutcome(L"--add docs Ctrl+Alt+K", 0, "", "");
    EXPECT_TRUE(CtrlAltHeld('K'));
    EXPECT_NE(ReadBytes(FIni).find("0ShortCut=" + std::to_string(kCtrlAlt | 'K')), std::string::npos);
    PressCtrlAlt('K');
    ASSERT_TRUE(WaitFor([&] { return !Explored().empty(); })) << "no folder opened";
    EXPECT_EQ(Explored(), std::vector<std::string>{d});
    ExpectOutcome(L"--list", 0, "Ctrl+Alt+K\t" + d + "\n", "");

    // A key another program holds is refused with the dialog's text.
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(::RegisterHotKey(window, 1, MOD_CONTROL | MOD_ALT, 'H'));
    ExpectOutcome(L"--add docs Ctrl+Alt+H", 1, "", kUnable);
    ::UnregisterHotKey(window, 1);
    ::DestroyWindow(window);

    // A read-only file: the change is undone in the running copy too.
    const std::string saved = ReadBytes(FIni);
    ::SetFileAttributesW(FIni.c_str(), FILE_ATTRIBUTE_READONLY);
    ExpectOutcome(L"--add docs Ctrl+Alt+J", 1, "", "vantroo: Unable to write to " + Utf8(FIni.wstring()) + ".\n");
    EXPECT_FALSE(CtrlAltHeld('J'));
    ExpectOutcome(L"--remove docs", 1, "", "vantroo: Unable to write to " + Utf8(FIni.wstring()) + ".\n");
    EXPECT_TRUE(CtrlAltHeld('K'));
    ::SetFileAttributesW(FIni.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(FIni), saved);

    ExpectOutcome(L"--remove docs ctrl+alt+k", 0, "", "");
    EXPECT_FALSE(CtrlAltHeld('K'));
    ExpectOutcome(L"--list", 0, "", "");
    EXPECT_TRUE(FVantroo->Running());
    Close();
}

// A window that takes no messages (its thread suspended, as a hung or
// stopped copy) is given up within the time to take a request, and the
// request is not carried out when the window runs again.
TEST_F(CommandLine, AHungCopyIsGivenUpAndDoesNotCarryOutTheCommandLater)
{
    const fs::path docs = FFolder / L"docs";
    fs::create_directories(docs);
    WriteBytes(FIni, "[Options]\r\nConfirmExit=0\r\nRunOnStarup=0\r\n");
    Start(L"tray");
    const std::string before = ReadBytes(FIni);
    const DWORD thread = ::GetWindowThreadProcessId(MainWindow(), nullptr);
    HANDLE handle = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, thread);
    ASSERT_TRUE(handle) << ::GetLastError();
    ASSERT_NE(::SuspendThread(handle), DWORD(-1)) << ::GetLastError();
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = Run(L"--add docs Ctrl+Alt+K");
    const auto waited = std::chrono::steady_clock::now() - start;
    ::ResumeThread(handle);
    ::CloseHandle(handle);
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_EQ(outcome.Err, "vantroo: The running Vantroo did not answer within 10 seconds (stopped, hung or busy); "
                           "nothing was changed.\n");
    EXPECT_LT(waited, std::chrono::seconds(25)) << "it ends by itself";

    // Running again, it answers; the command whose caller gave up is not done.
    ExpectOutcome(L"--list", 0, "", "");
    EXPECT_FALSE(CtrlAltHeld('K'));
    EXPECT_EQ(ReadBytes(FIni), before);
    EXPECT_TRUE(FVantroo->Running());
    Close();
}

// Blanks, either separator, doubled ones, "." and ".." name the same folder,
// stored in one form; an identical entry is refused; -z gives the bytes.
TEST_F(CommandLine, FoldersAreStoredInOneFormAndAnIdenticalEntryIsRefused)
{
    const fs::path docs = FFolder / L"docs";
    fs::create_directories(docs);
    const std::string d = Utf8(docs.wstring());
    WriteBytes(FIni, "[Options]\r\nConfirmExit=0\r\nRunOnStarup=0\r\n");
    Start(L"tray");
    ExpectOutcome(L"--add \"  docs\\  \"", 0, "", "");
    ExpectOutcome(L"--add \"" + docs.wstring() + L"\\.\\..\\docs//\"", 1, "",
                  "vantroo: The list already has this shortcut: " + d + " without a hot key.\n");
    ExpectOutcome(L"--add docs \"ctrl+alt+page up\"", 0, "", "");
    ExpectOutcome(L"--add docs Ctrl+Ctrl+D", 1, "",
                  "vantroo: \"Ctrl+Ctrl+D\" is no key combination: write it as the list shows keys, e.g. Ctrl+Alt+D.\n");
    // A backslash is the separator here: no reason to quote.
    ExpectOutcome(L"--list", 0, "Ctrl+Alt+PgUp\t" + d + "\n\t" + d + "\n", "");
    // Key, folder, the key's state (empty: it works), a zero byte.
    const std::string end = "\t" + std::string(1, '\0');
    ExpectOutcome(L"--list -z", 0, "Ctrl+Alt+PgUp\t" + d + end + "\t" + d + end, "");
    EXPECT_NE(ReadBytes(FIni).find("Path=" + d + "\r\n"), std::string::npos) << ReadBytes(FIni);
    // Two backslashes before the quote give one, as the C runtime reads it.
    ExpectOutcome(L"--remove \"" + docs.wstring() + L"\\\\\" \"\"", 0, "", "");
    ExpectOutcome(L"--list", 0, "Ctrl+Alt+PgUp\t" + d + "\n", "");
    Close();
}

std::atomic<int> gNotTakenAnswers{0};

// The window of a copy that is ending: it takes no more requests.
LRESULT CALLBACK EndingCopy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        if (++gNotTakenAnswers == 2)
            ::PostMessageW(hwnd, WM_NULL, 0, 0);  // its loop looks again
        return 2;  // not taken: Vantroo is ending
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// A copy that answers "not taken" while it ends, then ends: the command line
// that looked for it meanwhile works on the settings file, and does not find
// the instance marker held for ever by its own looks.
TEST_F(CommandLine, ACopyThatEndsMeanwhileLeavesTheCommandToTheSettingsFile)
{
    const fs::path music = FFolder / L"music";
    fs::create_directories(music);
    const std::string m = Utf8(music.wstring());
    WriteBytes(FIni, "\xEF\xBB\xBF[Options]\r\nRunOnStarup=0\r\n[Shortcuts]\r\nCount=1\r\n0Path=" + m +
                         "\r\n0ShortCut=" + std::to_string(kCtrlAlt | 'M') + "\r\n");
    HANDLE marker = ::CreateMutexW(nullptr, FALSE, L"Vantroo");
    ASSERT_TRUE(marker && ::GetLastError() != ERROR_ALREADY_EXISTS);
    gNotTakenAnswers = 0;
    std::atomic<HWND> window{nullptr};
    std::thread ending([&] {
        WNDCLASSW windowClass{};
        windowClass.lpszClassName = L"TVantrooMainForm";
        windowClass.lpfnWndProc = EndingCopy;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        ::RegisterClassW(&windowClass);
        window = ::CreateWindowExW(0, L"TVantrooMainForm", L"Vantroo", 0, 0, 0, 0, 0, nullptr, nullptr,
                                   windowClass.hInstance, nullptr);
        MSG msg;
        // Ends once the command line has looked twice: it has also found the
        // marker held in between.
        while (gNotTakenAnswers < 2 && ::GetMessageW(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessageW(&msg);
        ::DestroyWindow(window);
        ::UnregisterClassW(L"TVantrooMainForm", windowClass.hInstance);
        ::CloseHandle(marker);
    });
    while (!window)
        std::this_thread::yield();
    ExpectOutcome(L"--list", 0, "Ctrl+Alt+M\t" + m + "\n", "");
    ending.join();
    EXPECT_GE(gNotTakenAnswers, 2);
}

}  // namespace
