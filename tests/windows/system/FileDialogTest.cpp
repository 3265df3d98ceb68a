// A folder's hot key in another program's Open or Save dialog, with the real
// vantroo.exe and each common dialog style (file_dialog.exe): the dialog goes
// to the folder, keeps the name typed in it and is not answered; anywhere
// else the key opens the folder in the file manager as ever.

#include "Harness.h"

using namespace vantroo_harness;

namespace {

std::wstring Lower(std::wstring text)
{
    ::CharLowerBuffW(text.data(), DWORD(text.size()));
    return text;
}

class FileDialogs : public VantrooSystem {
protected:
    void SetUp() override
    {
        VantrooSystem::SetUp();
        FStart = FFolder / L"start";
        FTarget = FFolder / L"target folder";
        fs::create_directories(FStart);
        fs::create_directories(FTarget);
        FReport = FFolder / L"report.txt";
    }

    void StartVantroo(const std::string& options = "")
    {
        WriteBytes(FIni, "[Options]\r\nConfirmExit=0\r\nRunOnStarup=0\r\n" + options + "[Shortcuts]\r\nCount=1\r\n0Path=" +
                             Ansi(FTarget.wstring()) + "\r\n0ShortCut=" + std::to_string(kCtrlAlt | 'B') + "\r\n");
        Start(L"tray", 'B');
    }

    // Shows a dialog of style with name typed in it, and gives it the focus.
    HWND Show(const std::wstring& style, const std::wstring& name)
    {
        const std::wstring program = WindowsPath("VANTROO_FILE_DIALOG");
        FDialog = std::make_unique<Process>(program, L"\"" + style + L"\" \"" + FStart.wstring() + L"\" \"" +
                                                         (name.empty() ? L"-" : name) + L"\" \"" +
                                                         FReport.wstring() + L"\"");
        // Any title: Wine's folder chooser keeps its own.
        Window window;
        WaitFor([&] {
            EachWindow([&](HWND hwnd) {
                DWORD owner = 0;
                ::GetWindowThreadProcessId(hwnd, &owner);
                wchar_t name[16] = {};
                ::GetClassNameW(hwnd, name, 16);
                if (owner == FDialog->Id() && ::IsWindowVisible(hwnd) && std::wstring(name) == L"#32770")
                    window.Handle = hwnd;
                return window.Handle == nullptr;
            });
            return window.Handle != nullptr;
        });
        EXPECT_TRUE(window.Handle) << "no dialog";
        EXPECT_TRUE(WaitFor([&] {
            ::SetForegroundWindow(window.Handle);
            return ::GetForegroundWindow() == window.Handle;
        })) << "the dialog did not come to the front";
        EXPECT_TRUE(WaitFor([&] { return Reported(FStart); })) << Utf8(Report());
        return window.Handle;
    }

    std::wstring Report() const
    {
        const std::string bytes = ReadBytes(FReport);
        const int n = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
        std::wstring text(std::size_t(n), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), n);
        return text;
    }
    bool Reported(const fs::path& folder) const
    {
        return Lower(Report()).find(Lower(L"folder " + folder.wstring() + L"\n")) != std::wstring::npos;
    }
    bool Answered() const { return Report().find(L"response") != std::wstring::npos; }

    // The text of the dialog's name box, as the user sees it.
    static std::wstring NameBoxText(HWND dialog)
    {
        std::wstring text;
        bool found = false;
        EachWindow(
            [&](HWND child) {
                wchar_t name[32] = {};
                ::GetClassNameW(child, name, 32);
                HWND parent = ::GetParent(child);
                if (std::wstring(name) == L"Edit" && ::IsWindowVisible(child) &&
                    (::GetDlgCtrlID(child) == 0x480 || (parent && ::GetDlgCtrlID(parent) == 0x47C))) {
                    wchar_t buffer[MAX_PATH] = {};
                    ::SendMessageW(child, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(buffer));
                    text = buffer;
                    found = true;
                }
                return !found;
            },
            dialog);
        return text;
    }

    fs::path FStart, FTarget, FReport;
    std::unique_ptr<Process> FDialog;
};

TEST_F(FileDialogs, TheKeyTakesAFocusedFileDialogToItsFolder)
{
    StartVantroo();
    const struct {
        const wchar_t* Style;
        const wchar_t* Name;
    } cases[] = {
        {L"save-explorer", L"report draft.txt"},
        {L"open-explorer", L""},
        {L"save-old", L"notes.txt"},
        {L"open-old", L""},
        {L"save-vista", L"letter.odt"},
        {L"open-vista", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.Style));
        fs::remove(FReport);
        const HWND dialog = Show(c.Style, c.Name);
        // As the dialog shows it: the old style's Open box holds its filter.
        const std::wstring typed = NameBoxText(dialog);
        if (*c.Name) {
            EXPECT_EQ(typed, c.Name);
        }
        PressCtrlAlt('B');
        EXPECT_TRUE(WaitFor([&] { return Reported(FTarget); })) << Utf8(Report());
        EXPECT_TRUE(WaitFor([&] { return NameBoxText(dialog) == typed; })) << Utf8(NameBoxText(dialog));
        ::Sleep(300);  // nothing more may come: no answer, no file manager
        EXPECT_FALSE(Answered()) << Utf8(Report());
        EXPECT_TRUE(Explored().empty());
        FDialog.reset();
    }
}

TEST_F(FileDialogs, ElsewhereTheKeyOpensTheFileManagerAndLeavesTheWindowAlone)
{
    StartVantroo();
    // A dialog that chooses folders would take the folder for its answer; a
    // message box is a #32770 too.
    for (const wchar_t* style : {L"pick-vista", L"box"}) {
        SCOPED_TRACE(Utf8(style));
        fs::remove(FReport);
        fs::remove(FRecord);
        Show(style, L"");
        PressCtrlAlt('B');
        EXPECT_TRUE(WaitFor([&] { return Explored().size() == 1; }));
        ::Sleep(300);
        EXPECT_EQ(Explored().size(), 1u);
        EXPECT_FALSE(Reported(FTarget)) << Utf8(Report());
        EXPECT_FALSE(Answered()) << Utf8(Report());
        FDialog.reset();
    }
}

TEST_F(FileDialogs, WithTheOptionOffTheKeyOpensTheFileManager)
{
    StartVantroo("SwitchFileDialogs=0\r\n");
    const HWND dialog = Show(L"save-explorer", L"kept.txt");
    PressCtrlAlt('B');
    EXPECT_TRUE(WaitFor([&] { return Explored().size() == 1; }));
    ::Sleep(300);
    EXPECT_FALSE(Reported(FTarget)) << Utf8(Report());
    EXPECT_EQ(NameBoxText(dialog), L"kept.txt");
    EXPECT_FALSE(Answered());
}

}  // namespace
