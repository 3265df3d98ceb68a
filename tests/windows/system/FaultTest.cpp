// The real vantroo.exe against a hostile environment (Harness.h): a settings
// file made read-only, held open by another program without sharing, on a
// drive that is full; killed at random moments while it saves; and
// WM_COPYDATA requests that are malformed, huge or many at once.
//
// VANTROO_FAULT_FULL=1 gives the long forms whose figures docs/RELIABILITY.md
// quotes (give wine-run.sh the time: VANTROO_WINE_TIMEOUT=3600). VANTROO_SMALL_DRIVE names a drive letter ("T:") on a small
// filesystem of its own (with-small-drive.sh mounts one); without it the
// full-drive test says why it cannot run.

#include "Harness.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <random>
#include <regex>
#include <set>

namespace {

using namespace vantroo_harness;

bool FullForm()
{
    const char* full = std::getenv("VANTROO_FAULT_FULL");
    return full && std::string(full) == "1";
}

// Controls of the main window.
constexpr int kButtonExit = 103;
constexpr int kNewButton = 105;
constexpr int kEditButton = 106;
constexpr int kDeleteButton = 107;
constexpr int kList = 108;
constexpr int kCancelButton = 1005;
constexpr int kFolderEdit = 1001;

// True when the message box shows an icon (Windows and Wine number its
// control differently).
bool ShowsAnIcon(HWND box)
{
    bool found = false;
    EachWindow(
        [&](HWND child) {
            wchar_t className[16] = {};
            ::GetClassNameW(child, className, 16);
            if (::lstrcmpiW(className, L"Static") == 0 && ::IsWindowVisible(child) &&
                (::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                ::SendMessageW(child, STM_GETICON, 0, 0) != 0)
                found = true;
            return true;
        },
        box);
    return found;
}

class VantrooFaults : public VantrooSystem {
protected:
    void PostCommand(int id, int code = BN_CLICKED)
    {
        ::PostMessageW(MainWindow(), WM_COMMAND, MAKEWPARAM(id, code), LPARAM(ControlOf(id)));
    }
    void SelectRow(int row)
    {
        ::SendMessageW(ControlOf(kList), LB_SETCURSEL, WPARAM(row), 0);
        PostCommand(kList, LBN_SELCHANGE);
    }
    // Selects row, then deletes it, all posted: the window takes them in
    // this order after the deletes already queued. A sent selection would
    // overtake those, and the refresh of a delete still queued would clear it.
    void QueueDeleteOfRow(int row)
    {
        ::PostMessageW(ControlOf(kList), LB_SETCURSEL, WPARAM(row), 0);
        PostCommand(kList, LBN_SELCHANGE);
        PostCommand(kDeleteButton);
    }
    // The error report of a refused save: one box, with the stop icon.
    // text: "" for "Unable to write to <file>."
    void ExpectWriteRefused(const char* after, const std::wstring& text = L"")
    {
        const Window box = WaitForBox(FVantroo->Id());
        ASSERT_TRUE(box.Handle) << "no error report after " << after;
        EXPECT_EQ(box.Text, text.empty() ? L"Unable to write to " + FIni.wstring() + L"." : text) << after;
        EXPECT_TRUE(ShowsAnIcon(box.Handle)) << "no stop icon after " << after;
        Click(box.Handle, IDOK);
        ASSERT_TRUE(WaitFor([&] { return !FindWindowOf(FVantroo->Id(), L"#32770", L"Vantroo").Handle; }));
    }
    std::set<std::wstring> FolderContents() const
    {
        std::set<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(FIni.parent_path()))
            names.insert(entry.path().filename().wstring());
        return names;
    }
    // A settings file as Vantroo saves it, other sections before the list.
    static std::string Settings(const std::vector<std::pair<std::wstring, WORD>>& shortcuts,
                                const std::string& other = "")
    {
        std::string text = kOptionsBlock + "\r\n" + other + (other.empty() ? "" : "\r\n");
        if (shortcuts.empty())
            return text;
        text += "[Shortcuts]\r\nCount=" + std::to_string(shortcuts.size()) + "\r\n";
        for (std::size_t i = 0; i < shortcuts.size(); ++i)
            text += std::to_string(i) + "Path=" + Ansi(shortcuts[i].first) + "\r\n" + std::to_string(i) +
                    "ShortCut=" + std::to_string(shortcuts[i].second ? kCtrlAlt | shortcuts[i].second : 0) +
                    "\r\n";
        return text;
    }
    static inline const std::string kOptionsBlock =
        "[Options]\r\nWarnWeakKey=1\r\nConfirmExit=0\r\nDClickEdits=0\r\nRunOnStarup=0\r\nSwitchFileDialogs=1\r\n";
    // A request from a client process, answered in the dialog with a key.
    void NewThroughRequest(const fs::path& folder, WORD key)
    {
        FPendingClient = std::make_unique<Process>(FExe.wstring(), L"--new-shortcut \"" + folder.wstring() + L"\"");
        const Window dialog = WaitForDialog();
        ASSERT_TRUE(dialog.Handle) << "no dialog";
        AnswerDialog(dialog.Handle, key);
    }
    // The refusal of a save over a file another program holds.
    std::wstring NotWrittenOver() const
    {
        return L"Nothing was saved to " + FIni.wstring() + L": the file is there but could not be read (" +
               HeldReason() + L"), and saving over it would lose what it holds.";
    }
    static std::wstring HeldReason()
    {
        wchar_t* buffer = nullptr;
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, ERROR_SHARING_VIOLATION, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        std::wstring text = buffer ? buffer : L"";
        ::LocalFree(buffer);
        while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                                 text.back() == L'.'))
            text.pop_back();
        return text;
    }
    std::unique_ptr<Process> FPendingClient;
};

TEST_F(VantrooFaults, AReadOnlySettingsFileKeepsEveryChangeInMemoryAndExitKeepsVantrooRunning)
{
    const fs::path a = FFolder / L"a", b = FFolder / L"b", c = FFolder / L"c";
    for (const auto& folder : {a, b, c})
        fs::create_directories(folder);
    const std::string before = Settings({{a.wstring(), 'K'}, {b.wstring(), 'M'}});
    WriteBytes(FIni, before);
    ::SetFileAttributesW(FIni.c_str(), FILE_ATTRIBUTE_READONLY);
    const auto contents = FolderContents();
    Start(L"", 'K');

    NewThroughRequest(c, 'N');
    ExpectWriteRefused("New");
    EXPECT_EQ(FPendingClient->WaitForExit(), 0) << "the request was not answered";
    EXPECT_TRUE(CtrlAltHeld('N'));

    SelectRow(1);  // b
    PostCommand(kEditButton);
    const Window edit = WaitForWindow(FVantroo->Id(), L"#32770", L"Edit Folder Shortcut - Vantroo");
    ASSERT_TRUE(edit.Handle) << "no Edit dialog";
    AnswerDialog(edit.Handle, 'E');
    ExpectWriteRefused("Edit");
    EXPECT_TRUE(CtrlAltHeld('E'));
    EXPECT_FALSE(CtrlAltHeld('M'));

    SelectRow(0);  // a
    PostCommand(kDeleteButton);
    ExpectWriteRefused("Delete");
    EXPECT_FALSE(CtrlAltHeld('K'));

    const int exits = FullForm() ? 20 : 3;
    for (int i = 0; i < exits; ++i) {
        PostCommand(kButtonExit);
        ExpectWriteRefused("Exit");
        EXPECT_TRUE(FVantroo->Running());
    }
    EXPECT_TRUE(CtrlAltHeld('N'));
    EXPECT_TRUE(CtrlAltHeld('E'));
    EXPECT_EQ(ReadBytes(FIni), before);
    EXPECT_EQ(FolderContents(), contents);

    // Writable again: the next Exit saves what memory held.
    ::SetFileAttributesW(FIni.c_str(), FILE_ATTRIBUTE_NORMAL);
    PostCommand(kButtonExit);
    EXPECT_EQ(FVantroo->WaitForExit(), 0);
    EXPECT_EQ(ReadBytes(FIni), Settings({{b.wstring(), 'E'}, {c.wstring(), 'N'}}));
    EXPECT_EQ(FolderContents(), contents);
}

TEST_F(VantrooFaults, ASettingsFileHeldWithoutSharingIsReportedAndSavedOnceLetGo)
{
    const fs::path a = FFolder / L"a", b = FFolder / L"b";
    fs::create_directories(a);
    fs::create_directories(b);
    const std::string other = "[Other]\r\nkept=1\r\n";
    const std::string before = Settings({{a.wstring(), 'K'}}, other);
    WriteBytes(FIni, before);
    const auto contents = FolderContents();
    Start(L"tray", 'K');

    HANDLE held = ::CreateFileW(FIni.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    NewThroughRequest(b, 'N');
    ExpectWriteRefused("New", NotWrittenOver());
    EXPECT_EQ(FPendingClient->WaitForExit(), 0);
    ::CloseHandle(held);
    EXPECT_EQ(ReadBytes(FIni), before);
    EXPECT_EQ(FolderContents(), contents);

    Close();
    EXPECT_EQ(ReadBytes(FIni), Settings({{a.wstring(), 'K'}, {b.wstring(), 'N'}}, other));
}

// A backup or sync tool holds the file at logon, longer than the start waits:
// the user is told, nothing is saved over the file while it cannot be read,
// and once let go the next save keeps all 33 shortcuts it holds.
TEST_F(VantrooFaults, ASettingsFileHeldAtStartIsReportedAndNoShortcutIsLost)
{
    std::vector<std::pair<std::wstring, WORD>> stored;
    for (int i = 0; i < 33; ++i)
        stored.emplace_back((FFolder / (L"f" + std::to_wstring(i))).wstring(), i == 0 ? 'K' : 0);
    const std::string before = Settings(stored, "[Other]\r\nkept=1\r\n");
    WriteBytes(FIni, before);
    const fs::path mine = FFolder / L"mine";
    fs::create_directories(mine);

    HANDLE held = ::CreateFileW(FIni.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Start(L"tray");
    // Told without a box, which would hold up an unattended start: the
    // tray's balloon, and the window's status line, read here once the
    // window is opened from the tray (a click on the icon).
    std::wstring status;
    ::PostMessageW(MainWindow(), WM_APP + 1, 0, WM_LBUTTONDOWN);
    ASSERT_TRUE(WaitFor([&] {
        wchar_t text[1024] = {};
        ::GetDlgItemTextW(MainWindow(), 101, text, 1024);  // the status line
        status = text;
        return status.find(L"Unable to read") != std::wstring::npos;
    }, 30000)) << "no word of the file that could not be read; the status line says: " << Utf8(status);
    EXPECT_EQ(status.rfind(L"Unable to read " + FIni.wstring() + L" (" + HeldReason() + L")", 0), 0u)
        << Utf8(status);
    EXPECT_NE(status.find(L"saves nothing over the file"), std::wstring::npos) << Utf8(status);
    EXPECT_FALSE(FindWindowOf(FVantroo->Id(), L"#32770", L"Vantroo").Handle) << "a box at the start";

    // Still held: a close is refused, and Vantroo runs on.
    ::PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
    ExpectWriteRefused("close while held", NotWrittenOver());
    EXPECT_TRUE(FVantroo->Running());
    ::CloseHandle(held);
    EXPECT_EQ(ReadBytes(FIni), before);

    // Let go: a New saves the 33 and the new one, and takes the 33 in.
    NewThroughRequest(mine, 'N');
    EXPECT_EQ(FPendingClient->WaitForExit(), 0);
    EXPECT_TRUE(WaitFor([] { return CtrlAltHeld('K'); })) << "the stored key was not taken in";
    Close();
    stored.emplace_back(mine.wstring(), 'N');
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(ReadBytes(FIni), Settings(stored, "[Other]\r\nkept=1\r\n"));
}

TEST_F(VantrooFaults, OnAFullDriveTheOldFileStaysWholeAndNoTemporaryFileIsLeft)
{
    const char* drive = std::getenv("VANTROO_SMALL_DRIVE");
    if (!drive || !*drive)
        GTEST_SKIP() << "no small drive: " << (std::getenv("VANTROO_SMALL_DRIVE_WHY") ?: "VANTROO_SMALL_DRIVE unset");
    // Vantroo runs from the small drive, its settings file beside it.
    const fs::path folder = fs::path(std::string(drive) + "\\vantroo-" + std::to_string(::GetCurrentProcessId()));
    fs::create_directories(folder);
    FExe = folder / L"vantroo.exe";
    ASSERT_TRUE(::CopyFileW(WindowsPath("VANTROO_EXE").c_str(), FExe.c_str(), FALSE)) << ::GetLastError();
    FIni = folder / L"vantroo.INI";
    const fs::path a = FFolder / L"a", b = FFolder / L"b";
    fs::create_directories(a);
    fs::create_directories(b);
    const std::string before = Settings({{a.wstring(), 'K'}});
    WriteBytes(FIni, before);
    Start(L"tray", 'K');

    // Fill the drive, in ever smaller pieces, to its last byte.
    const fs::path filler = folder / L"filler";
    HANDLE file = ::CreateFileW(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::vector<char> block(65536, 'x');
    for (DWORD size = DWORD(block.size()); size > 0; size /= 2) {
        DWORD written = 0;
        while (::WriteFile(file, block.data(), size, &written, nullptr) && written == size) {
        }
    }
    ::CloseHandle(file);
    const auto contents = FolderContents();

    const int attempts = FullForm() ? 10 : 2;
    for (int i = 0; i < attempts; ++i) {
        if (i > 0) {
            // The refused entry stays in memory: deleted (refused too) for the next try.
            SelectRow(1);
            PostCommand(kDeleteButton);
            ExpectWriteRefused("Delete on a full drive");
        }
        NewThroughRequest(b, 'N');
        ExpectWriteRefused("New on a full drive");
        EXPECT_EQ(FPendingClient->WaitForExit(), 0);
        EXPECT_EQ(ReadBytes(FIni), before);
        EXPECT_EQ(FolderContents(), contents);
    }

    fs::remove(filler);
    Close();
    EXPECT_EQ(ReadBytes(FIni), Settings({{a.wstring(), 'K'}, {b.wstring(), 'N'}}));
    FVantroo.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// The settings file as the save of one generation wrote it: Count entries,
// each the original's entry of that rank, and nothing torn.
int GenerationOf(const std::string& text, const std::vector<std::string>& entries, const std::string& head)
{
    if (text.compare(0, head.size(), head) != 0)
        return -1;
    std::string expected = head;
    const std::size_t countAt = text.find("Count=", head.size());
    if (countAt == std::string::npos)
        return -1;
    const int count = std::atoi(text.c_str() + countAt + 6);
    if (count <= 0 || std::size_t(count) > entries.size())
        return -1;
    expected += "[Shortcuts]\r\nCount=" + std::to_string(count) + "\r\n";
    const std::size_t first = entries.size() - std::size_t(count);
    for (int i = 0; i < count; ++i)
        expected += std::to_string(i) + "Path=" + entries[first + std::size_t(i)] + "\r\n" + std::to_string(i) +
                    "ShortCut=0\r\n";
    return text == expected ? count : -1;
}

TEST_F(VantrooFaults, KilledAtRandomMomentsWhileSavingTheFileIsAlwaysOneWholeGeneration)
{
    // Each Delete of the first row saves a file one entry shorter. Paths are
    // long, so each save writes about 30 kB.
    constexpr int kEntries = 150;
    std::vector<std::string> entries;
    for (int i = 0; i < kEntries; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d", i);
        entries.push_back("C:\\" + std::string(220, 'p') + "\\" + name);
    }
    const std::string head = kOptionsBlock + "\r\n";
    const auto fresh = [&] {
        std::string text = head + "[Shortcuts]\r\nCount=" + std::to_string(kEntries) + "\r\n";
        for (int i = 0; i < kEntries; ++i)
            text += std::to_string(i) + "Path=" + entries[std::size_t(i)] + "\r\n" + std::to_string(i) +
                    "ShortCut=0\r\n";
        return text;
    };
    WriteBytes(FIni, fresh());

    constexpr int kBurst = 20;
    std::mt19937 random(20261215);
    const int rounds = FullForm() ? 60 : 8;
    int kills = 0, saves = 0, sameAsBefore = 0, leftovers = 0;
    std::map<std::string, int> outcomes;
    DWORD burstMs = 0;
    for (int round = 0; round < rounds; ++round) {
        int generation = GenerationOf(ReadBytes(FIni), entries, head);
        ASSERT_GE(generation, 0) << "torn file before round " << round;
        if (generation < 30) {
            WriteBytes(FIni, fresh());
            generation = kEntries;
        }
        Start(L"");
        ASSERT_TRUE(ControlOf(kList));
        const DWORD started = ::GetTickCount();
        for (int i = 0; i < kBurst; ++i)
            QueueDeleteOfRow(0);
        if (round == 0) {
            // Measured once: how long the saves take on this machine.
            ASSERT_TRUE(WaitFor([&] { return GenerationOf(ReadBytes(FIni), entries, head) == generation - kBurst; },
                                60000));
            burstMs = ::GetTickCount() - started;
            saves += kBurst;
            Close();
            continue;
        }
        ::Sleep(std::uniform_int_distribution<DWORD>(0, burstMs)(random));
        FVantroo.reset();  // TerminateProcess, then waits for the end
        ++kills;
        const int after = GenerationOf(ReadBytes(FIni), entries, head);
        ASSERT_GE(after, 0) << "torn or mixed file after kill " << kills << ":\n" << ReadBytes(FIni).substr(0, 400);
        ASSERT_LE(after, generation);
        saves += generation - after;
        if (after == generation)
            ++sameAsBefore;
        if (fs::exists(FIni.wstring() + L".new"))
            ++leftovers;
    }
    std::printf("[ figures  ] %d kills (killed 0-%lu ms into 20 saves), %d saves completed, 0 torn files; "
                "the file unchanged by the kill's round %d times; a temporary file left after %d kills\n",
                kills, static_cast<unsigned long>(burstMs), saves, sameAsBefore, leftovers);
}

// WM_COPYDATA from this process's threads: each a sender of its own.
LRESULT SendCopyData(HWND window, ULONG_PTR dwData, const void* data, DWORD size)
{
    COPYDATASTRUCT block{};
    block.dwData = dwData;
    block.cbData = size;
    block.lpData = const_cast<void*>(data);
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block), SMTO_NORMAL, 60000,
                               &result))
        return -1;
    return LRESULT(result);
}

std::wstring DialogFolder(HWND dialog)
{
    wchar_t text[4096] = {};
    ::GetDlgItemTextW(dialog, kFolderEdit, text, 4096);
    return text;
}

int VisibleDialogs(DWORD process)
{
    int found = 0;
    EachWindow([&](HWND hwnd) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hwnd, &owner);
        wchar_t className[64] = {};
        ::GetClassNameW(hwnd, className, 64);
        if (owner == process && ::IsWindowVisible(hwnd) && std::wstring(className) == L"#32770")
            ++found;
        return true;
    });
    return found;
}

TEST_F(VantrooFaults, HostileCopyDataIsTakenSafelyOneDialogAtATimeAndEverySenderAnswered)
{
    WriteBytes(FIni, Settings({}));
    const std::string before = ReadBytes(FIni);
    Start(L"tray");
    const HWND window = MainWindow();

    struct Case {
        const char* what;
        ULONG_PTR dwData;
        std::string block;
        bool nullData;
        std::wstring shown;  // the folder the dialog shows; empty: no dialog
    };
    const std::string megabyte(1 << 20, 'a');
    const Case cases[] = {
        {"no zero byte in the block", 0, "C:\\abc", false, L"C:\\abc"},
        {"cbData 0", 0, "", false, L"<any>"},
        {"cbData 0 and no data", 0, "", true, L"<any>"},
        {"a path of a megabyte", 0, megabyte + '\0', false, L""},
        {"invalid UTF-8 behind the UTF-8 marker", 0x38465455, std::string("C:\\\xFF\xC3(b\xED\xA0\x80\0", 11),
         false, L"<replaced>"},
        // A 64-bit sender's dwData is whole: only the marker itself means
        // UTF-8, not a value whose low half looks like it.
        {"the marker's bits in the low half of dwData", static_cast<ULONG_PTR>(0x138465455ULL),
         std::string("C:\\\xC3\xA4\0", 6), false, sizeof(ULONG_PTR) == 8 ? L"C:\\\x00C3\x00A4" : L"C:\\\x00E4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sent = std::async(std::launch::async, [&] {
            return SendCopyData(window, c.dwData, c.nullData ? nullptr : c.block.data(), DWORD(c.block.size()));
        });
        if (c.shown.empty()) {
            EXPECT_EQ(sent.get(), 0);
            EXPECT_FALSE(FindWindowOf(FVantroo->Id(), L"#32770", L"New Folder Shortcut - Vantroo").Handle);
            continue;
        }
        const Window dialog = WaitForDialog();
        ASSERT_TRUE(dialog.Handle) << "no dialog";
        const std::wstring folder = DialogFolder(dialog.Handle);
        if (c.shown == L"<replaced>") {
            EXPECT_TRUE(folder.rfind(L"C:\\\xFFFD", 0) == 0 && folder.find(L"(b") != std::wstring::npos &&
                        folder.find_first_of(L"\xFF\xC3") == std::wstring::npos)
                << Utf8(folder);
        } else if (c.shown != L"<any>") {
            EXPECT_EQ(folder, c.shown);
        }
        Click(dialog.Handle, kCancelButton);
        ASSERT_EQ(sent.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "sender not answered";
        EXPECT_EQ(sent.get(), 0);
    }

    // Many senders at once: one dialog at a time, each shown once, every
    // sender answered: the one served at once when its dialog has closed
    // (0), the others at once, queued for their turn (1).
    const int senders = FullForm() ? 200 : 30;
    std::vector<std::wstring> folders;
    for (int i = 0; i < senders; ++i)
        folders.push_back(L"C:\\request\\" + std::to_wstring(i));
    std::vector<std::string> blocks;
    for (const auto& folder : folders)
        blocks.push_back(Ansi(folder) + '\0');
    std::atomic<int> answered{0};
    std::vector<std::future<LRESULT>> sent;
    for (int i = 0; i < senders; ++i)
        sent.push_back(std::async(std::launch::async, [&, i] {
            const LRESULT result = SendCopyData(window, 0, blocks[std::size_t(i)].data(),
                                                DWORD(blocks[std::size_t(i)].size()));
            ++answered;
            return result;
        }));
    std::set<std::wstring> shown;
    int moreThanOne = 0;
    while (int(shown.size()) < senders) {
        const Window dialog = WaitForDialog();
        ASSERT_TRUE(dialog.Handle) << "no dialog after " << shown.size() << " of " << senders
                                   << " (answered: " << answered << ")";
        if (VisibleDialogs(FVantroo->Id()) != 1)
            ++moreThanOne;
        const std::wstring folder = DialogFolder(dialog.Handle);
        EXPECT_TRUE(shown.insert(folder).second) << "shown twice: " << Utf8(folder);
        Click(dialog.Handle, kCancelButton);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(dialog.Handle) || !::IsWindowVisible(dialog.Handle); }));
    }
    int servedAtOnce = 0;
    for (auto& result : sent) {
        ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "a sender waits still";
        const LRESULT answer = result.get();
        EXPECT_TRUE(answer == 0 || answer == 1) << answer;
        servedAtOnce += answer == 0;
    }
    EXPECT_GE(servedAtOnce, 1);
    EXPECT_EQ(moreThanOne, 0);
    EXPECT_EQ(shown, std::set<std::wstring>(folders.begin(), folders.end()));
    EXPECT_TRUE(FVantroo->Running());
    EXPECT_EQ(ReadBytes(FIni), before);

    // As Explorer starts the verb for several selected folders: clients at
    // once, a dialog for each in turn, every client done.
    std::vector<std::unique_ptr<Process>> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(std::make_unique<Process>(
            FExe.wstring(), L"--new-shortcut \"" + (FFolder / std::to_wstring(i)).wstring() + L"\""));
    std::set<std::wstring> asked;
    for (int i = 0; i < 3; ++i) {
        const Window dialog = WaitForDialog();
        ASSERT_TRUE(dialog.Handle) << "no dialog for client " << i;
        EXPECT_EQ(VisibleDialogs(FVantroo->Id()), 1);
        asked.insert(DialogFolder(dialog.Handle));
        Click(dialog.Handle, kCancelButton);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(dialog.Handle) || !::IsWindowVisible(dialog.Handle); }));
    }
    EXPECT_EQ(asked.size(), 3u);
    for (auto& client : clients)
        EXPECT_EQ(client->WaitForExit(), 0);
    Close();
}

}  // namespace
