// The Win32 views over the controller and fake services, run under Wine
// (or Windows): the real list box, hot-key control, tab control and menus.

#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ViewsRig.h"

namespace vantroo::testing {
namespace {


// ---- pure conversions ---------------------------------------------------------

TEST(CopyData, PathIsTheBytesUpToTheFirstZeroAndNeverBeyondTheBlock)
{
    const char withZero[] = "C:\\One\0C:\\Two";
    const char noZero[] = {'C', ':', '\\', 'X', 'Y'};  // and whatever follows in memory
    EXPECT_EQ(CopyDataPath(0, withZero, sizeof withZero), "C:\\One");
    EXPECT_EQ(CopyDataPath(0, noZero, 4), "C:\\X");
    EXPECT_EQ(CopyDataPath(0, nullptr, 12), "");
    EXPECT_EQ(CopyDataPath(0, withZero, 0), "");
}

TEST(CopyData, AnsiBlocksAreConvertedAndTaggedBlocksAreUtf8)
{
    // An ANSI byte of the system's code page, as other programs send it.
    const char ansi[] = "C:\\Caf\xE9";
    wchar_t expected[8] = {};
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, expected, 8);
    EXPECT_EQ(Widen(CopyDataPath(0, ansi, sizeof ansi)), std::wstring(expected));
    EXPECT_EQ(Widen(CopyDataPath(0, ansi, sizeof ansi)).back(), expected[6]);

    // A path no ANSI code page holds travels tagged as UTF-8.
    const std::string unicode = "C:\\\xE6\x97\xA5\xE6\x9C\xAC \xD0\x96";
    EXPECT_EQ(CopyDataPath(kCopyDataUtf8Path, unicode.c_str(), unicode.size() + 1), unicode);
    EXPECT_EQ(Narrow(Widen(unicode)), unicode);
}

TEST(HotKeyValue, ShortCutCodesRoundTripThroughTheControlsValue)
{
    const std::uint8_t keys[] = {'D', VK_F5, VK_HOME, VK_NUMPAD7, VK_OEM_1};
    const ShortcutCode modifierSets[] = {0, kCodeShift, kCodeCtrl, kCodeAlt, kCtrlAlt, kCodeShift | kCodeCtrl | kCodeAlt};
    for (std::uint8_t key : keys)
        for (ShortcutCode modifiers : modifierSets) {
            const ShortcutCode code = ShortcutCode(key | modifiers);
            EXPECT_EQ(win32::ShortCutFromHotKeyValue(win32::HotKeyValueFromShortCut(code)), code) << code;
        }
    EXPECT_EQ(win32::HotKeyValueFromShortCut(0), 0);
    EXPECT_EQ(win32::ShortCutFromHotKeyValue(MAKEWORD(0, HOTKEYF_CONTROL | HOTKEYF_ALT)), 0);
    // Home is an extended key: without the flag the control would name it "Num 7".
    EXPECT_EQ(HIBYTE(win32::HotKeyValueFromShortCut(VK_HOME | kCtrlAlt)),
              HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_EXT);
    EXPECT_EQ(HIBYTE(win32::HotKeyValueFromShortCut(VK_NUMPAD7 | kCtrlAlt)), HOTKEYF_CONTROL | HOTKEYF_ALT);
}

TEST(TrayMenu, FoldersComeFirstWithTheirKeysThenTheFixedItems)
{
    const std::vector<TrayFolderItem> folders = {
        {"C:\\A", ShortcutCode('A' | kCtrlAlt), "Ctrl+Alt+A"},
        {"C:\\Tom & Jerry", 0, ""},
        {"C:\\Tab\there", 0, ""},
    };
    std::vector<std::wstring> texts;
    for (const TrayMenuItem& item : TrayMenuItems(folders))
        texts.push_back(item.IsSeparator() ? L"-" : win32::TrayItemText(item));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"C:\\A\tCtrl+Alt+A", L"C:\\Tom && Jerry", L"C:\\Tab here", L"-",
                                                 L"Configure Shortcuts", L"Configure Options", L"About Vantroo", L"-",
                                                 L"Help", L"Exit Vantroo"}));

    texts.clear();
    for (const TrayMenuItem& item : TrayMenuItems({}))
        texts.push_back(item.IsSeparator() ? L"-" : win32::TrayItemText(item));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Configure Shortcuts", L"Configure Options", L"About Vantroo", L"-",
                                                 L"Help", L"Exit Vantroo"}));
}

TEST(Resources, GoldenFolderInEverySizeManifestAndVersion13)
{
    HMODULE self = GetModuleHandleW(nullptr);
    for (int size : {16, 32, 48}) {
        HICON icon = static_cast<HICON>(LoadImageW(self, L"MAINICON", IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info = {};
        GetIconInfo(icon, &info);
        BITMAP bitmap = {};
        GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    EXPECT_NE(FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)), nullptr) << "no manifest";

    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::vector<char> block(GetFileVersionInfoSizeW(path, nullptr));
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, DWORD(block.size()), block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(3, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(2, 1));
    const auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT chars = 0;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        return VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars) && value
                   ? std::wstring(value)
                   : std::wstring();
    };
    EXPECT_EQ(text(L"ProductVersion"), L"1.3");
    EXPECT_EQ(text(L"ProductName"), L"Orbelle Vantroo");
    EXPECT_EQ(text(L"FileDescription"), L"Orbelle Vantroo");
    EXPECT_EQ(text(L"CompanyName"), L"Orbelle Software");
}

// ---- the main window ------------------------------------------------------------

TEST(MainWindow, WindowClassCaptionAndFrame)
{
    Rig rig;
    EXPECT_EQ(FindWindowW(L"TVantrooMainForm", nullptr), rig.Form.Handle());
    EXPECT_EQ(win32::WindowText(rig.Form.Handle()), L"Orbelle Vantroo");
    RECT client = {};
    GetClientRect(rig.Form.Handle(), &client);
    EXPECT_EQ(client.right, win32::Scale(457, win32::DpiOf(rig.Form.Handle())));
    EXPECT_EQ(client.bottom, win32::Scale(277, win32::DpiOf(rig.Form.Handle())));
    const LONG_PTR style = GetWindowLongPtrW(rig.Form.Handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_SYSMENU) << "no close box, no window menu";
    EXPECT_FALSE(style & WS_THICKFRAME) << "fixed size";
    EXPECT_FALSE(IsWindowVisible(rig.Form.Handle()));
    EXPECT_EQ(rig.Form.ActivePage(), MainPage::About);
}

TEST(MainWindow, ControlsStandWhereTheLayoutPutsThemForTheDpi)
{
    Rig rig;
    const int dpi = win32::DpiOf(rig.Form.Handle());
    struct Case {
        Id Control;
        RECT Design;  // left, top, right, bottom in the parent at 96 dpi; right -1: grows with its text
    };
    const Case cases[] = {
        {Id::IdPages, {3, 6, 454, 239}},      {Id::IdHelpButton, {245, 249, 310, 274}},
        {Id::IdTrayButton, {389, 249, 454, 274}},       {Id::IdStatusLabel, {56, 243, 233, 276}},
        {Id::IdDeleteButton, {181, 6, 272, 31}},     {Id::IdShortcutList, {6, 38, 438, 199}},
        {Id::IdRunAtStartupBox, {8, 176, -1, 193}},
    };
    const auto scaled = [dpi](int design) { return win32::Scale(design, dpi); };
    for (const Case& c : cases) {
        const RECT placed = rig.Placement(rig.Item(c.Control));
        EXPECT_EQ(placed.left, scaled(c.Design.left)) << c.Control;
        EXPECT_EQ(placed.top, scaled(c.Design.top)) << c.Control;
        if (c.Design.right >= 0) {
            EXPECT_EQ(placed.right - placed.left, scaled(c.Design.right - c.Design.left)) << c.Control;
        }
        EXPECT_EQ(placed.bottom - placed.top, scaled(c.Design.bottom - c.Design.top)) << c.Control;
    }
    // Tahoma of 11 pixels at 96 dpi; the Tray button and the status line in bold.
    const auto font = [&](Id id) {
        LOGFONTW logFont = {};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(rig.Item(id), WM_GETFONT, 0, 0)), sizeof logFont, &logFont);
        return logFont;
    };
    EXPECT_EQ(font(Id::IdHelpButton).lfHeight, -scaled(11));
    EXPECT_EQ(std::wstring(font(Id::IdHelpButton).lfFaceName), L"Tahoma");
    EXPECT_EQ(font(Id::IdHelpButton).lfWeight, FW_NORMAL);
    EXPECT_EQ(font(Id::IdTrayButton).lfWeight, FW_BOLD);
    EXPECT_EQ(font(Id::IdStatusLabel).lfWeight, FW_BOLD);
}

TEST(MainWindow, ListShowsKeyTabPathRowsAndTheStatusFollowsTheTable)
{
    Rig empty;
    EXPECT_TRUE(empty.Rows().empty());
    EXPECT_EQ(win32::WindowText(empty.Item(Id::IdStatusLabel)), L"Currently, there are no folder shortcuts defined.");
    EXPECT_FALSE(empty.Enabled(Id::IdEditButton));
    EXPECT_FALSE(empty.Enabled(Id::IdDeleteButton));
    EXPECT_TRUE(empty.Enabled(Id::IdNewButton));

    Rig rig(SettingsWith({{"C:\\Beta", 'B' | kCtrlAlt}, {"C:\\Alpha \xC3\xA9", 0}}));
    EXPECT_EQ(rig.Rows(), (std::vector<std::wstring>{L"(No HotKey)\tC:\\Alpha \u00E9", L"Ctrl+Alt+B\tC:\\Beta"}));
    EXPECT_EQ(win32::WindowText(rig.Item(Id::IdStatusLabel)), L"");
    EXPECT_EQ(rig.Form.SelectedIndex(), -1);
    EXPECT_FALSE(rig.Enabled(Id::IdEditButton));

    // A selection by the user enables Edit and Delete through the list's notification.
    HWND list = rig.Item(Id::IdShortcutList);
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(Id::IdShortcutList, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    EXPECT_TRUE(rig.Enabled(Id::IdEditButton));
    EXPECT_TRUE(rig.Enabled(Id::IdDeleteButton));

    // Delete through the button: the last row goes, the new last row is selected.
    rig.Click(Id::IdDeleteButton);
    EXPECT_EQ(rig.Rows(), (std::vector<std::wstring>{L"(No HotKey)\tC:\\Alpha \u00E9"}));
    EXPECT_EQ(rig.Form.SelectedIndex(), 0);
    EXPECT_TRUE(rig.Enabled(Id::IdDeleteButton));
}

// Started for the tray, the window makes its controls only when first shown,
// and then shows the table, the options and the page as they are by then.
TEST(MainWindow, ControlsMadeAtFirstShowingShowTheLoadedState)
{
    Rig rig("[Options]\nConfirmExit=0\n[Shortcuts]\nCount=1\n0Path=C:\\Beta\n0ShortCut=49218\n", false);
    rig.Controller.ShowAtStart(false);
    EXPECT_FALSE(rig.Form.ControlsCreated());
    EXPECT_EQ(rig.Form.SelectedIndex(), -1);
    rig.Form.SetActivePage(MainPage::Options);
    ASSERT_TRUE(rig.Controller.AddShortcut("C:\\Alpha", 0));
    rig.Controller.RefreshShortcutList();
    EXPECT_FALSE(rig.Form.ControlsCreated());

    rig.Form.ShowMainWindow();
    ASSERT_TRUE(rig.Form.ControlsCreated());
    EXPECT_EQ(rig.Rows(), (std::vector<std::wstring>{L"(No HotKey)\tC:\\Alpha", L"Ctrl+Alt+B\tC:\\Beta"}));
    EXPECT_EQ(win32::WindowText(rig.Item(Id::IdStatusLabel)), L"");
    EXPECT_FALSE(rig.Enabled(Id::IdEditButton));
    EXPECT_TRUE(rig.Checked(Id::IdWarnWeakKeyBox));
    EXPECT_FALSE(rig.Checked(Id::IdConfirmExitBox));
    EXPECT_EQ(rig.Form.ActivePage(), MainPage::Options);
    EXPECT_TRUE(IsWindowVisible(rig.Form.Control(Id::IdWarnWeakKeyBox)));
}

TEST(MainWindow, ItemHintShowsARowTooWideForTheListWithTabsAsEightSpaces)
{
    const std::string longPath = "C:\\" + std::string(150, 'x');
    Rig rig(SettingsWith({{"C:\\short", 'S' | kCtrlAlt}, {longPath, 'L' | kCtrlAlt}}));
    rig.Form.SetActivePage(MainPage::Shortcuts);
    rig.Form.ShowMainWindow();
    Pump();
    if (GetForegroundWindow() != rig.Form.Handle())
        GTEST_SKIP() << "this display gives Vantroo no foreground";
    auto& list = rig.Form.List();
    RECT row = {};
    SendMessageW(list.Handle(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    list.UpdateHint(POINT{row.left + 5, row.top + 2});
    ASSERT_TRUE(list.HintShown());
    EXPECT_EQ(list.HintText(), L"Ctrl+Alt+L        " + Widen(longPath));
    RECT hint = {};
    GetWindowRect(list.HintWindow(), &hint);
    POINT rowOrigin = {row.left, row.top};
    ClientToScreen(list.Handle(), &rowOrigin);
    EXPECT_EQ(hint.left, rowOrigin.x - 1);

    SendMessageW(list.Handle(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    list.UpdateHint(POINT{row.left + 5, row.top + 2});
    EXPECT_FALSE(list.HintShown()) << "a row that fits has no hint";
}

TEST(MainWindow, CheckBoxesShowTheLoadedOptionsAndStoreClicksInMemoryOnly)
{
    Rig rig("[Options]\nWarnWeakKey=0\nConfirmExit=1\nDClickEdits=1\nRunOnStarup=0\nSwitchFileDialogs=0\n");
    EXPECT_FALSE(rig.Checked(Id::IdSwitchFileDialogsBox));
    EXPECT_EQ(win32::WindowText(rig.Item(Id::IdSwitchFileDialogsBox)), L"In Open and Save dialogs, go to the folder there");
    EXPECT_FALSE(rig.Checked(Id::IdWarnWeakKeyBox));
    EXPECT_TRUE(rig.Checked(Id::IdConfirmExitBox));
    EXPECT_TRUE(rig.Checked(Id::IdDoubleClickEditsBox));
    EXPECT_FALSE(rig.Checked(Id::IdRunAtStartupBox));
    EXPECT_EQ(win32::WindowText(rig.Item(Id::IdDoubleClickEditsBox)),
              L"Double-click on folder in Folder Shortcuts edits shortcut instead of opening Explorer.");
    EXPECT_EQ(win32::WindowText(rig.Item(Id::IdRunAtStartupBox)),
              L"Run Vantroo automatically when Windows starts.");

    const int writes = rig.Storage.Writes;
    rig.Click(Id::IdWarnWeakKeyBox);
    rig.Click(Id::IdConfirmExitBox);
    rig.Click(Id::IdRunAtStartupBox);
    rig.Click(Id::IdSwitchFileDialogsBox);
    const Options& options = rig.Controller.CurrentOptions();
    EXPECT_TRUE(options.SwitchFileDialogs);
    EXPECT_TRUE(options.WarnWeakKey);
    EXPECT_FALSE(options.ConfirmExit);
    EXPECT_TRUE(options.DoubleClickEdits);
    EXPECT_TRUE(options.RunAtStartup);
    EXPECT_EQ(rig.Storage.Writes, writes);
}

TEST(MainWindow, CopyDataReachesTheHookInsideTheWindowProcedure)
{
    Rig rig;
    const char ansi[] = "C:\\From another program";
    COPYDATASTRUCT data = {0, sizeof ansi, const_cast<char*>(ansi)};
    // The hook's answer is the sender's.
    EXPECT_EQ(SendMessageW(rig.Form.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
    const std::string utf8 = "C:\\\xE6\x97\xA5\xE6\x9C\xAC";
    COPYDATASTRUCT tagged = {kCopyDataUtf8Path, DWORD(utf8.size()), const_cast<char*>(utf8.data())};
    EXPECT_EQ(SendMessageW(rig.Form.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&tagged)), 2);
    std::vector<char> huge(kCopyDataMaxBytes + 1, 'x');
    COPYDATASTRUCT oversized = {0, DWORD(huge.size()), huge.data()};
    EXPECT_EQ(SendMessageW(rig.Form.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&oversized)), 0);
    EXPECT_EQ(rig.CopyData, (std::vector<std::string>{"C:\\From another program", utf8}));
}

TEST(MainWindow, SessionEndRemovesTheIconAndCallsTheHookOnlyWhenTheSessionReallyEnds)
{
    Rig rig;
    EXPECT_EQ(SendMessageW(rig.Form.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
    SendMessageW(rig.Form.Handle(), WM_ENDSESSION, FALSE, 0);
    EXPECT_EQ(rig.SessionEnds, 0);
    SendMessageW(rig.Form.Handle(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(rig.SessionEnds, 1);
    EXPECT_FALSE(rig.Form.TrayIconAdded());
}

TEST(MainWindow, ExitAsksWhenConfirmingAndACloseRequestSavesWithoutAsking)
{
    Rig rig(SettingsWith({{"C:\\Kept", 'K' | kCtrlAlt}}));
    int closed = 0;
    rig.Form.SetOnClosed([&] { ++closed; });
    rig.Messages.Answers = {false};
    rig.Click(Id::IdExitButton);
    EXPECT_EQ(rig.Messages.Shown, (std::vector<std::string>{"question: Confirmation"}));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(rig.Registrar.Held(kModControl | kModAlt, 'K'));

    SendMessageW(rig.Form.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(rig.Messages.Shown.size(), 1u) << "no question for a close request";
    EXPECT_NE(rig.Storage.Files[Rig::kPath].find("0Path=C:\\Kept"), std::string::npos);
    EXPECT_FALSE(rig.Registrar.Held(kModControl | kModAlt, 'K'));
}

TEST(MainWindow, AFailedSaveKeepsVantrooRunning)
{
    Rig rig;
    int closed = 0;
    rig.Form.SetOnClosed([&] { ++closed; });
    rig.Storage.FailWrites = true;
    rig.Form.TrayMenuCommand(kTrayExit);
    EXPECT_EQ(closed, 0);
    ASSERT_EQ(rig.Messages.Shown.size(), 1u);
    EXPECT_EQ(rig.Messages.Shown[0].rfind("error: Unable to write to", 0), 0u);
}

TEST(MainWindow, TrayMenuListsTheTableAndItsItemsActAsTheirCaptionsSay)
{
    Rig rig(SettingsWith({{"C:\\B & B", 0}, {"C:\\A", 'A' | kCtrlAlt}}));
    HMENU menu = rig.Form.TrayMenuAboutToShow();
    std::vector<std::wstring> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, UINT(i), text, 256, MF_BYPOSITION);
        items.push_back(GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR ? L"-" : text);
    }
    EXPECT_EQ(items, (std::vector<std::wstring>{L"C:\\A\tCtrl+Alt+A", L"C:\\B && B", L"-", L"Configure Shortcuts",
                                                 L"Configure Options", L"About Vantroo", L"-", L"Help",
                                                 L"Exit Vantroo"}));
    DestroyMenu(menu);

    rig.Shell.EveryPathIsAFolder = true;
    rig.Form.TrayMenuCommand(kTrayFirstFolder + 1);
    EXPECT_EQ(rig.Shell.Explored, (std::vector<std::string>{"C:\\B & B"}));

    rig.Form.TrayMenuCommand(kTrayShowOptions);
    EXPECT_TRUE(IsWindowVisible(rig.Form.Handle()));
    EXPECT_EQ(rig.Form.ActivePage(), MainPage::Options);
    EXPECT_TRUE(IsWindowVisible(GetParent(rig.Item(Id::IdWarnWeakKeyBox))));
    EXPECT_FALSE(IsWindowVisible(GetParent(rig.Item(Id::IdShortcutList))));

    rig.Form.TrayMenuCommand(kTrayHelp);
    ASSERT_EQ(rig.Shell.Documents.size(), 1u);
    EXPECT_NE(rig.Shell.Documents[0].find("\\help\\help_index.html"), std::string::npos);
}

TEST(MainWindow, TrayButtonHidesAndTheIconBringsTheWindowBackOnItsPageAndPlace)
{
    Rig rig;
    rig.Form.SetActivePage(MainPage::Options);
    rig.Form.ShowMainWindow();
    RECT first = {};
    GetWindowRect(rig.Form.Handle(), &first);
    SetWindowPos(rig.Form.Handle(), nullptr, first.left + 17, first.top + 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    rig.Click(Id::IdTrayButton);
    // Under a display without a tray the window is minimised instead of hidden.
    EXPECT_TRUE(!IsWindowVisible(rig.Form.Handle()) || IsIconic(rig.Form.Handle()));
    SendMessageW(rig.Form.Handle(), MainWindow::kTrayMessage, 1, WM_LBUTTONDOWN);
    EXPECT_TRUE(IsWindowVisible(rig.Form.Handle()));
    EXPECT_FALSE(IsIconic(rig.Form.Handle()));
    RECT again = {};
    GetWindowRect(rig.Form.Handle(), &again);
    EXPECT_EQ(again.left, first.left + 17);
    EXPECT_EQ(again.top, first.top + 9);
    EXPECT_EQ(rig.Form.ActivePage(), MainPage::Options);
}

// ---- the shortcut dialog --------------------------------------------------------

TEST(ShortcutDialog, ShowsWhatTheCommandSetAndReadsBackAfterOk)
{
    Rig rig;
    ShortcutDialog& dialog = rig.Dialog;
    dialog.SetCaption("New Folder Shortcut - Vantroo");
    dialog.SetFolder("C:\\Caf\xC3\xA9");
    dialog.SetKey(ShortcutCode(VK_HOME | kCtrlAlt));
    dialog.SetInitialFocus(IShortcutDialog::Focus::Key);
    std::wstring caption, folder;
    HWND focus = nullptr, hotKey = nullptr;
    RunInModalLoop([&] {
        HWND window = dialog.Window();
        caption = win32::WindowText(window);
        folder = win32::WindowText(GetDlgItem(window, ShortcutDialog::IdFolderEdit));
        hotKey = GetDlgItem(window, ShortcutDialog::IdKeyField);
        focus = GetFocus();
        SetWindowTextW(GetDlgItem(window, ShortcutDialog::IdFolderEdit), L"D:\\Typed");
        SendMessageW(GetDlgItem(window, ShortcutDialog::IdOkButton), BM_CLICK, 0, 0);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(caption, L"New Folder Shortcut - Vantroo");
    EXPECT_EQ(folder, L"C:\\Caf\u00E9");
    EXPECT_EQ(focus, hotKey);
    EXPECT_EQ(dialog.Folder(), "D:\\Typed");
    EXPECT_EQ(dialog.Key(), ShortcutCode(VK_HOME | kCtrlAlt));
}

TEST(ShortcutDialog, EnterAndEscapeDoNotCloseItTheCloseBoxCancels)
{
    Rig rig;
    rig.Dialog.SetFolder("C:\\x");
    rig.Dialog.SetInitialFocus(IShortcutDialog::Focus::Folder);
    bool stillOpen = false;
    RunInModalLoop({[] { Press({VK_RETURN}); }, [] { Press({VK_ESCAPE}); },
                    [&] {
                        stillOpen = IsWindowVisible(rig.Dialog.Window()) != FALSE;
                        SendMessageW(rig.Dialog.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
                    }});
    EXPECT_FALSE(rig.Dialog.Execute());
    ExpectAllStepsRan();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(rig.Dialog.Folder(), "C:\\x");
}

TEST(ShortcutDialog, TheHotKeyControlAddsCtrlAltToAKeyAloneOrWithShiftOnly)
{
    struct Case {
        std::initializer_list<WORD> Pressed;
        ShortcutCode Expected;
    };
    const Case cases[] = {
        {{VK_F5}, ShortcutCode(VK_F5 | kCtrlAlt)},
        {{VK_SHIFT, VK_F5}, ShortcutCode(VK_F5 | kCodeShift | kCtrlAlt)},
        {{VK_CONTROL, VK_F5}, ShortcutCode(VK_F5 | kCodeCtrl)},
        {{VK_MENU, VK_SHIFT, VK_F5}, ShortcutCode(VK_F5 | kCodeAlt | kCodeShift)},
        {{VK_CONTROL, VK_MENU, 'W'}, ShortcutCode('W' | kCtrlAlt)},
        {{'W'}, ShortcutCode('W' | kCtrlAlt)},
    };
    Rig rig;
    for (const Case& c : cases) {
        rig.Dialog.SetKey(0);
        rig.Dialog.SetInitialFocus(IShortcutDialog::Focus::Key);
        ShortcutCode captured = 1;
        RunInModalLoop({[&] { Press(c.Pressed); },
                        [&] {
                            captured = rig.Dialog.Key();
                            SendMessageW(GetDlgItem(rig.Dialog.Window(), ShortcutDialog::IdCancelButton),
                                         BM_CLICK, 0, 0);
                        }});
        EXPECT_FALSE(rig.Dialog.Execute());
        ExpectAllStepsRan();
        EXPECT_EQ(captured, c.Expected) << std::hex << c.Expected;
    }
}

TEST(ShortcutDialog, FolderBrowserReplacesTheTextOrLeavesItOnCancel)
{
    Rig rig;
    std::optional<std::wstring> answer;
    std::wstring title;
    rig.Dialog.SetFolderChooser([&](HWND, const std::wstring& t) {
        title = t;
        return answer;
    });
    rig.Dialog.SetFolder("");
    std::wstring afterCancel, afterChoice;
    RunInModalLoop([&] {
        HWND edit = GetDlgItem(rig.Dialog.Window(), ShortcutDialog::IdFolderEdit);
        rig.Dialog.ChooseFolder();
        afterCancel = win32::WindowText(edit);
        answer = L"C:\\Chosen\\Folder";
        SendMessageW(GetDlgItem(rig.Dialog.Window(), ShortcutDialog::IdBrowseButton), BM_CLICK, 0, 0);
        afterChoice = win32::WindowText(edit);
        SendMessageW(GetDlgItem(rig.Dialog.Window(), ShortcutDialog::IdOkButton), BM_CLICK, 0, 0);
    });
    EXPECT_TRUE(rig.Dialog.Execute());
    EXPECT_EQ(title, L"Select folder for shortcut.");
    EXPECT_EQ(afterCancel, L"");
    EXPECT_EQ(afterChoice, L"C:\\Chosen\\Folder");
}

TEST(ShortcutDialog, FirstShowingIsCentredOverTheMainWindowThenItStaysWhereLeft)
{
    Rig rig;
    RECT main = {}, first = {}, second = {};
    GetWindowRect(rig.Form.Handle(), &main);
    RunInModalLoop([&] {
        GetWindowRect(rig.Dialog.Window(), &first);
        SetWindowPos(rig.Dialog.Window(), nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SendMessageW(rig.Dialog.Window(), WM_CLOSE, 0, 0);
    });
    rig.Dialog.Execute();
    RunInModalLoop([&] {
        GetWindowRect(rig.Dialog.Window(), &second);
        SendMessageW(rig.Dialog.Window(), WM_CLOSE, 0, 0);
    });
    rig.Dialog.Execute();
    EXPECT_LE(std::abs((first.left + first.right) - (main.left + main.right)), 1);
    EXPECT_LE(std::abs((first.top + first.bottom) - (main.top + main.bottom)), 1);
    EXPECT_EQ(second.left, 40);
    EXPECT_EQ(second.top, 30);
}

TEST(ShortcutDialog, NewCommandThroughTheRealDialogAddsTheTypedShortcut)
{
    Rig rig;
    rig.Shell.EveryPathIsAFolder = true;
    RunInModalLoop({[&] {
                        HWND window = rig.Dialog.Window();
                        SetWindowTextW(GetDlgItem(window, ShortcutDialog::IdFolderEdit), L"C:\\Work");
                        SetFocus(GetDlgItem(window, ShortcutDialog::IdKeyField));
                        Press({'W'});
                    },
                    [&] {
                        SendMessageW(GetDlgItem(rig.Dialog.Window(), ShortcutDialog::IdOkButton), BM_CLICK, 0, 0); }});
    rig.Click(Id::IdNewButton);
    ExpectAllStepsRan();
    EXPECT_EQ(rig.Rows(), (std::vector<std::wstring>{L"Ctrl+Alt+W\tC:\\Work"}));
    EXPECT_TRUE(rig.Registrar.Held(kModControl | kModAlt, 'W'));
    EXPECT_TRUE(rig.Enabled(Id::IdNewButton));
}

TEST(ShortcutDialog, QuittingTheApplicationWhileItIsOpenCancels)
{
    Rig rig;
    RunInModalLoop({[] { PostQuitMessage(0); }});
    EXPECT_FALSE(rig.Dialog.Execute());
    ExpectAllStepsRan();
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit goes on to the main loop";
}

BOOL CALLBACK FindFolderText(HWND child, LPARAM found)
{
    const std::wstring text = win32::WindowText(child);
    if (text.find(L"folder") != std::wstring::npos)
        *reinterpret_cast<std::wstring*>(found) = text;
    return TRUE;
}

TEST(MessageUi, AlreadyActiveAndPlainMessagesUseTheApplicationTitle)
{
    auto messages = CreateWin32MessageUi();
    std::wstring caption, text;
    RunInModalLoop([&] {
        HWND box = GetActiveWindow();
        caption = win32::WindowText(box);
        EnumChildWindows(box, FindFolderText, reinterpret_cast<LPARAM>(&text));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    messages->ShowMessage("You must define a folder.");
    EXPECT_EQ(caption, L"Vantroo");
    EXPECT_EQ(text, L"You must define a folder.");
}

// ---- screen readers and the keyboard -------------------------------------------
//
// What Wine can show: the names its accessibility proxies give the standard
// controls, the labels standing before their fields in the order of the
// windows (which is how Windows names an edit, a list or a hot-key field),
// and the order Tab visits the controls in. What only Windows with a screen
// reader can show: the names given by annotation (Wine keeps none), the
// hot-key field's name and spoken value, which Wine's proxy does not offer.

std::wstring AccessibleName(HWND control)
{
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible))) || !accessible)
        return L"<none>";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::wstring result = SUCCEEDED(accessible->get_accName(self, &name)) && name ? name : L"<none>";
    SysFreeString(name);
    accessible->Release();
    return result;
}

// The controls Tab visits, pressed as on the keyboard, from the focus on
// until it comes back round to it.
std::vector<HWND> TabRound(HWND start)
{
    SetFocus(start);
    std::vector<HWND> round{start};
    while (round.size() < 20) {
        Press({VK_TAB});
        const DWORD deadline = GetTickCount() + 5000;
        while (GetFocus() == round.back() && GetTickCount() < deadline) {
            Pump();
            Sleep(5);
        }
        if (GetFocus() == start || GetFocus() == round.back())
            break;
        round.push_back(GetFocus());
    }
    return round;
}

TEST(Accessibility, MainWindowControlsAreNamedAndTabVisitsEachPageInOrder)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Rig rig(SettingsWith({{"C:\\Docs", int(kCtrlAlt | 'D')}}));
    rig.Form.ShowMainWindow();
    const std::pair<Id, const wchar_t*> names[] = {
        {Id::IdNewButton, L"New Shortcut"}, {Id::IdEditButton, L"Edit Selected"},
        {Id::IdDeleteButton, L"Delete Selected"}, {Id::IdShortcutList, L"Folder shortcuts"},
        {Id::IdWarnWeakKeyBox, L"Warn when selected shortcut key combination is \"weak.\""},
        {Id::IdConfirmExitBox, L"Confirm on exit button click."},
        {Id::IdHelpButton, L"Help"}, {Id::IdExitButton, L"Exit"}, {Id::IdTrayButton, L"Tray"},
    };
    for (const auto& [id, name] : names)
        EXPECT_EQ(AccessibleName(rig.Item(id)), name) << id;

    // Delete comes first on its page, and is passed over while no row is selected.
    SendMessageW(rig.Item(Id::IdShortcutList), LB_SETCURSEL, 0, 0);
    rig.Controller.ListSelectionChanged();
    const struct {
        MainPage Page;
        std::vector<Id> Order;
    } pages[] = {
        {MainPage::Shortcuts, {Id::IdDeleteButton, Id::IdNewButton, Id::IdEditButton, Id::IdShortcutList}},
        {MainPage::Options,
         {Id::IdWarnWeakKeyBox, Id::IdConfirmExitBox, Id::IdDoubleClickEditsBox, Id::IdSwitchFileDialogsBox,
          Id::IdRunAtStartupBox}},
        {MainPage::About, {Id::IdWebSiteLink, Id::IdEmailLink}},
    };
    for (const auto& page : pages) {
        rig.Form.SetActivePage(page.Page);
        std::vector<HWND> expected{rig.Item(Id::IdPages)};
        for (Id id : page.Order)
            expected.push_back(rig.Item(id));
        for (Id id : {Id::IdHelpButton, Id::IdExitButton, Id::IdTrayButton})
            expected.push_back(rig.Item(id));
        EXPECT_EQ(TabRound(rig.Item(Id::IdPages)), expected) << int(page.Page);
        EXPECT_EQ(GetFocus(), rig.Item(Id::IdPages)) << "Tab from Tray comes round to the pages";
    }
    CoUninitialize();
}

TEST(Accessibility, DialogFieldsFollowTheirLabelsAndTabLeavesTheKeyFieldUnrecorded)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Rig rig;
    rig.Dialog.SetFolder("C:\\x");
    rig.Dialog.SetKey(ShortcutCode(kCtrlAlt | 'D'));
    rig.Dialog.SetInitialFocus(IShortcutDialog::Focus::Folder);
    std::wstring folderName, keyLabel, folderLabel;
    std::vector<int> visited;
    const auto noteFocus = [&] { visited.push_back(GetDlgCtrlID(GetFocus())); };
    RunInModalLoop({[&] {
                        HWND window = rig.Dialog.Window();
                        HWND folder = GetDlgItem(window, ShortcutDialog::IdFolderEdit);
                        folderName = AccessibleName(folder);
                        folderLabel = win32::WindowText(GetWindow(folder, GW_HWNDPREV));
                        keyLabel = win32::WindowText(
                            GetWindow(GetDlgItem(window, ShortcutDialog::IdKeyField), GW_HWNDPREV));
                        noteFocus();
                        Press({VK_TAB});
                    },
                    [&] { noteFocus(); Press({VK_TAB}); }, [&] { noteFocus(); Press({VK_TAB}); },
                    [&] { noteFocus(); Press({VK_TAB}); }, [&] { noteFocus(); Press({VK_TAB}); },
                    [&] { noteFocus(); Press({VK_SHIFT, VK_TAB}); },
                    [&] {
                        noteFocus();
                        SendMessageW(rig.Dialog.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
                    }});
    rig.Dialog.Execute();
    ExpectAllStepsRan();
    EXPECT_EQ(folderName, L"Folder:");
    EXPECT_EQ(folderLabel, L"Folder:");
    EXPECT_EQ(keyLabel, L"HotKey:");
    EXPECT_EQ(visited, (std::vector<int>{ShortcutDialog::IdFolderEdit, ShortcutDialog::IdBrowseButton,
                                         ShortcutDialog::IdKeyField, ShortcutDialog::IdOkButton,
                                         ShortcutDialog::IdCancelButton, ShortcutDialog::IdFolderEdit,
                                         ShortcutDialog::IdCancelButton}));
    EXPECT_EQ(rig.Dialog.Key(), ShortcutCode(kCtrlAlt | 'D'));
    CoUninitialize();
}

}  // namespace
}  // namespace vantroo::testing
