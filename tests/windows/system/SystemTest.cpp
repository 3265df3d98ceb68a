// The real vantroo.exe, driven from outside (Harness.h): keys open folders,
// requests by `vantroo.exe --new-shortcut`, the second copy, the settings file
// and the Run value byte for byte, the session's end.

#include "Harness.h"

#include <algorithm>

namespace {

using namespace vantroo_harness;

TEST_F(VantrooSystem, HotKeysOpenTheirFoldersOnceEvenHeldAndAMissingFolderIsReported)
{
    const fs::path folder = FFolder / (L"Folder " + kCyrillic);
    const fs::path missing = FFolder / L"gone";
    fs::create_directories(folder);
    WriteBytes(FIni, "\xEF\xBB\xBF[Shortcuts]\r\nCount=2\r\n0Path=" + Utf8(folder.wstring()) +
                         "\r\n0ShortCut=" + std::to_string(kCtrlAlt | 'K') + "\r\n1Path=" +
                         Utf8(missing.wstring()) + "\r\n1ShortCut=" + std::to_string(kCtrlAlt | 'M') + "\r\n");
    // The set is registered in the table's order: once the last key is
    // held, a look at the first cannot come between Vantroo and the system.
    Start(L"tray", 'M');
    EXPECT_TRUE(CtrlAltHeld('K'));

    PressCtrlAlt('K', 400);
    ASSERT_TRUE(WaitFor([&] { return !Explored().empty(); })) << "no folder opened";
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(Explored(), std::vector<std::string>{Utf8(folder.wstring())});

    PressCtrlAlt('M');
    const Window box = WaitForBox(FVantroo->Id());
    ASSERT_TRUE(box.Handle) << "no message for the missing folder";
    EXPECT_EQ(box.Text, L"The folder \"" + missing.wstring() +
                            L"\" does not exist or is inaccessible. Please open the Vantroo configuration tab to "
                            L"delete or edit this folder shortcut.");
    Click(box.Handle, IDOK);
    EXPECT_EQ(Explored().size(), 1u);

    Close();
    EXPECT_FALSE(CtrlAltHeld('K'));
    EXPECT_FALSE(CtrlAltHeld('M'));
}

TEST_F(VantrooSystem, RequestOpensTheDialogARefusedKeyIsReportedAndTheFileKeepsItsBytes)
{
    const std::wstring umlaut = L"M\x00FCll";
    const std::string umlautAnsi = Ansi(umlaut);
    if (umlautAnsi.empty())
        GTEST_SKIP() << "the ANSI code page " << ::GetACP() << " has no u-umlaut";
    const fs::path existing = FFolder / umlaut;
    const fs::path requested = FFolder / L"Apps";
    fs::create_directories(existing);
    fs::create_directories(requested);
    const std::string folderAnsi = Ansi(FFolder.wstring());
    const std::string before = "; kept as it is\r\n[Options]\r\nWarnWeakKey=1\r\nConfirmExit=1\r\nDClickEdits=0\r\n"
                               "RunOnStarup=1\r\n[Foreign]\r\nKey=" + umlautAnsi + "\r\n[Shortcuts]\r\nCount=1\r\n"
                               "0Path=" + folderAnsi + "\\" + umlautAnsi + "\r\n0ShortCut=" +
                               std::to_string(kCtrlAlt | 'K') + "\r\n";
    WriteBytes(FIni, before);
    Start(L"tray", 'K');

    // Another program holds Ctrl+Alt+R.
    HWND holder = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(::RegisterHotKey(holder, 1, MOD_CONTROL | MOD_ALT, 'R'));

    // The command-line client waits until the New command has ended.
    Process client(FExe.wstring(), L"--new-shortcut \"" + requested.wstring() + L"\"");
    Window dialog = WaitForDialog();
    ASSERT_TRUE(dialog.Handle) << "no dialog";
    wchar_t folderText[MAX_PATH] = {};
    ::GetDlgItemTextW(dialog.Handle, 1001, folderText, MAX_PATH);
    EXPECT_EQ(folderText, requested.wstring());
    EXPECT_TRUE(client.Running());

    AnswerDialog(dialog.Handle, 'R');
    const Window refusal = WaitForBox(FVantroo->Id());
    ASSERT_TRUE(refusal.Handle) << "no refusal";
    EXPECT_EQ(refusal.Text,
              L"Unable to register shortcut.  Another system shortcut with the same hotkey probably exists.");
    Click(refusal.Handle, IDOK);
    ::UnregisterHotKey(holder, 1);
    ::DestroyWindow(holder);

    dialog = WaitForDialog();
    ASSERT_TRUE(dialog.Handle) << "the dialog did not come back";
    EXPECT_TRUE(client.Running());
    AnswerDialog(dialog.Handle, 'T');
    EXPECT_EQ(client.WaitForExit(), 0);
    EXPECT_TRUE(CtrlAltHeld('T'));

    const std::string after = "; kept as it is\r\n[Options]\r\nWarnWeakKey=1\r\nConfirmExit=1\r\nDClickEdits=0\r\n"
                              "RunOnStarup=1\r\nSwitchFileDialogs=1\r\n[Foreign]\r\nKey=" + umlautAnsi + "\r\n[Shortcuts]\r\nCount=2\r\n"
                              "0Path=" + folderAnsi + "\\Apps\r\n0ShortCut=" + std::to_string(kCtrlAlt | 'T') +
                              "\r\n1Path=" + folderAnsi + "\\" + umlautAnsi + "\r\n1ShortCut=" +
                              std::to_string(kCtrlAlt | 'K') + "\r\n";
    EXPECT_EQ(ReadBytes(FIni), after);

    // The start-up entry, as stored: the quoted path, " tray", a zero.
    wchar_t data[1024] = {};
    DWORD size = sizeof data, type = 0;
    ASSERT_EQ(::RegGetValueW(HKEY_LOCAL_MACHINE, kRunKey, L"Vantroo", RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(std::wstring(data, size / sizeof(wchar_t)), L"\"" + FExe.wstring() + L"\" tray" + L'\0');

    Close();
    EXPECT_EQ(ReadBytes(FIni), after);
}

TEST_F(VantrooSystem, APathTheAnsiCodePageCannotHoldRoundTrips)
{
    const fs::path folder = FFolder / kCyrillic;
    fs::create_directories(folder);
    WriteBytes(FIni, "");
    Start(L"tray");
    Process client(FExe.wstring(), L"--new-shortcut \"" + folder.wstring() + L"\"");
    const Window dialog = WaitForDialog();
    ASSERT_TRUE(dialog.Handle) << "no dialog";
    AnswerDialog(dialog.Handle, 'U');
    EXPECT_EQ(client.WaitForExit(), 0);
    Close();

    // UTF-16 with its mark, which the profile functions read (the original
    // program's included); begun anew, the file takes Windows' own line end.
    const std::string saved = ReadBytes(FIni);
    EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE");
    const std::wstring line = L"0Path=" + folder.wstring() + L"\r\n";
    EXPECT_NE(saved.find(std::string(reinterpret_cast<const char*>(line.data()), line.size() * 2)), std::string::npos);
    wchar_t path[MAX_PATH] = {};
    ::GetPrivateProfileStringW(L"Shortcuts", L"0Path", L"", path, MAX_PATH, FIni.c_str());
    EXPECT_EQ(path, folder.wstring());

    Start(L"tray", 'U');
    PressCtrlAlt('U');
    ASSERT_TRUE(WaitFor([&] { return !Explored().empty(); }));
    EXPECT_EQ(Explored(), std::vector<std::string>{Utf8(folder.wstring())});
    Close();
}

TEST_F(VantrooSystem, ASecondCopySaysSoAndWritesNothing)
{
    const std::string settings = "[Options]\r\nRunOnStarup=1\r\n[Shortcuts]\r\nCount=1\r\n0Path=C:\\\r\n0ShortCut=" +
                                 std::to_string(kCtrlAlt | 'K') + "\r\n";
    WriteBytes(FIni, settings);
    Start(L"tray", 'K');

    Process second(FExe.wstring(), L"tray");
    const Window box = WaitForBox(second.Id());
    ASSERT_TRUE(box.Handle) << "no box from the second copy";
    EXPECT_EQ(box.Text, L"Vantroo is already active.\nLeft-click the golden folder icon in the tray, next to the clock.");
    Click(box.Handle, IDOK);
    EXPECT_EQ(second.WaitForExit(), 0);

    EXPECT_EQ(ReadBytes(FIni), settings);
    EXPECT_NE(::RegGetValueW(HKEY_LOCAL_MACHINE, kRunKey, L"Vantroo", RRF_RT_ANY, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_TRUE(FVantroo->Running());
    EXPECT_TRUE(CtrlAltHeld('K'));
    Close();
}

TEST_F(VantrooSystem, TheSessionsEndSavesWithoutDialogsEvenWithTheDialogOpen)
{
    WriteBytes(FIni, "[Options]\r\nConfirmExit=1\r\nRunOnStarup=0\r\n");
    Start(L"");
    // An option changed since the last save.
    // The check box "Confirm on exit button click.".
    HWND confirmExit = ControlOf(110);
    ASSERT_TRUE(confirmExit) << "no ConfirmExit check box";
    ::SendMessageW(confirmExit, BM_CLICK, 0, 0);
    ASSERT_EQ(::SendMessageW(confirmExit, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    Process client(FExe.wstring(), L"--new-shortcut \"" + FFolder.wstring() + L"\"");
    ASSERT_TRUE(WaitForDialog().Handle);

    EXPECT_EQ(::SendMessageW(MainWindow(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    ::SendMessageW(MainWindow(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(FVantroo->WaitForExit(), 0);
    // The waiting request is answered by the window going away.
    EXPECT_GE(client.WaitForExit(), 0);
    const std::string saved = ReadBytes(FIni);
    EXPECT_NE(saved.find("ConfirmExit=0\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("[Shortcuts]"), std::string::npos) << saved;
}

// A Vantroo not started by the test: ended through its close path, or
// terminated when it does not end.
struct StartedVantroo {
    ~StartedVantroo()
    {
        HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, Id);
        if (!process)
            return;
        if (Window)
            ::PostMessageW(Window, WM_CLOSE, 0, 0);
        if (::WaitForSingleObject(process, 10000) != WAIT_OBJECT_0)
            ::TerminateProcess(process, 99);
        ::WaitForSingleObject(process, 5000);
        ::CloseHandle(process);
    }
    DWORD Id = 0;
    HWND Window = nullptr;
};

// The main windows of every Vantroo.
std::vector<HWND> MainWindows()
{
    std::vector<HWND> found;
    for (HWND hwnd = ::FindWindowW(L"TVantrooMainForm", nullptr); hwnd;
         hwnd = ::FindWindowExW(nullptr, hwnd, L"TVantrooMainForm", nullptr))
        found.push_back(hwnd);
    return found;
}

// What Explorer's "Add Folder Shortcut..." does while Vantroo is not
// running, twice at once: one Vantroo starts, in the tray, and shows the
// dialog of each folder in turn; no copy shows the "already active" box.
TEST_F(VantrooSystem, RequestsWithoutVantrooStartOneInTheTrayAndEachGetsItsDialog)
{
    WriteBytes(FIni, "[Options]\r\nRunOnStarup=0\r\n");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const fs::path folders[] = {FFolder / (L"a" + std::to_wstring(round)),
                                    FFolder / (L"b" + std::to_wstring(round))};
        for (const fs::path& folder : folders)
            fs::create_directories(folder);
        Process first(FExe.wstring(), L"--new-shortcut \"" + folders[0].wstring() + L"\"");
        Process second(FExe.wstring(), L"--new-shortcut \"" + folders[1].wstring() + L"\"");
        StartedVantroo started;
        bool boxShown = false;
        std::vector<std::wstring> asked;
        const WORD keys[] = {WORD("PQVW"[2 * round]), WORD("PQVW"[2 * round + 1])};
        for (WORD vk : keys) {
            // The next dialog: one for a folder not asked for yet.
            Window dialog;
            std::wstring folder;
            ASSERT_TRUE(WaitFor(
                [&] {
                    boxShown = boxShown || FindWindowOf(0, L"#32770", L"Vantroo").Handle;
                    dialog = FindWindowOf(0, L"#32770", L"New Folder Shortcut - Vantroo");
                    wchar_t text[MAX_PATH] = {};
                    if (dialog.Handle)
                        ::GetDlgItemTextW(dialog.Handle, 1001, text, MAX_PATH);
                    folder = text;
                    return !folder.empty() && std::find(asked.begin(), asked.end(), folder) == asked.end();
                },
                60000))
                << "no dialog";
            ::GetWindowThreadProcessId(dialog.Handle, &started.Id);
            ASSERT_EQ(MainWindows().size(), 1u);
            started.Window = MainWindows()[0];
            EXPECT_NE(started.Id, first.Id());
            EXPECT_NE(started.Id, second.Id());
            asked.push_back(folder);
            AnswerDialog(dialog.Handle, vk);
            ASSERT_TRUE(WaitFor([&] { return CtrlAltHeld(vk); }, 60000)) << "not added";
        }
        EXPECT_EQ(first.WaitForExit(60000), 0);
        EXPECT_EQ(second.WaitForExit(60000), 0);
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, (std::vector<std::wstring>{folders[0].wstring(), folders[1].wstring()}));
        EXPECT_FALSE(boxShown);
        EXPECT_EQ(MainWindows(), std::vector<HWND>{started.Window});
    }  // Vantroo ends, saving.
    const std::string saved = ReadBytes(FIni);
    for (const char* name : {"a0", "b0", "a1", "b1"})
        EXPECT_NE(saved.find(Utf8((FFolder / name).wstring()) + "\r\n"), std::string::npos) << saved;
}

}  // namespace
