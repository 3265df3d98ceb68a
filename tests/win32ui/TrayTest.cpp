// The tray icon and its menu in a real notification area: run by
// with-tray.sh under Wine's X11 driver with trayer docking the icon.

#include "ViewsRig.h"

#include <shellapi.h>

namespace vantroo::testing {
namespace {

// Whether the shell holds the main window's icon: only an icon it holds can
// be modified.
bool ShellHoldsIcon(HWND window)
{
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = 1;
    icon.uFlags = NIF_TIP;
    lstrcpynW(icon.szTip, L"Orbelle Vantroo", ARRAYSIZE(icon.szTip));
    return Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE;
}

// The texts of the open popup menu, separators as "-".
std::vector<std::wstring> OpenMenuItems()
{
    std::vector<std::wstring> items;
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    if (!menuWindow)
        return items;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, UINT(i), text, 256, MF_BYPOSITION);
        items.push_back(GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR ? L"-" : text);
    }
    return items;
}

void MenuKey(WORD key)
{
    PostMessageW(FindWindowW(L"#32768", nullptr), WM_KEYDOWN, key, 0);
}

TEST(Tray, IconIsAddedForTheTrayStartAndAddedAgainWhenTheTaskbarComesBack)
{
    Rig rig;
    rig.Controller.ShowAtStart(false);
    ASSERT_TRUE(rig.Form.TrayIconAdded()) << "the tray refused the icon";
    EXPECT_TRUE(ShellHoldsIcon(rig.Form.Handle()));
    EXPECT_FALSE(IsWindowVisible(rig.Form.Handle()));

    // The taskbar started anew: its icons are gone until their programs hear of it.
    NOTIFYICONDATAW gone = {};
    gone.cbSize = sizeof gone;
    gone.hWnd = rig.Form.Handle();
    gone.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &gone);
    ASSERT_FALSE(ShellHoldsIcon(rig.Form.Handle()));
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_ABORTIFHUNG, 5000,
                        &result);
    EXPECT_TRUE(ShellHoldsIcon(rig.Form.Handle()));
    EXPECT_TRUE(rig.Form.TrayIconAdded());
}

TEST(Tray, RightButtonOpensTheMenuOfTheTableAndAChosenItemRuns)
{
    Rig rig(SettingsWith({{"C:\\B & B", 0}, {"C:\\A", 'A' | kCtrlAlt}}));
    rig.Controller.ShowAtStart(false);
    ASSERT_TRUE(rig.Form.TrayIconAdded());
    std::vector<std::wstring> items;
    // Down to the fourth item, "Configure Options" (the separator is skipped).
    RunInModalLoop({[&] { items = OpenMenuItems(); }, [] { MenuKey(VK_DOWN); }, [] { MenuKey(VK_DOWN); },
                    [] { MenuKey(VK_DOWN); }, [] { MenuKey(VK_DOWN); }, [] { MenuKey(VK_RETURN); }});
    SendMessageW(rig.Form.Handle(), MainWindow::kTrayMessage, 1, WM_RBUTTONUP);
    ExpectAllStepsRan();
    EXPECT_EQ(items, (std::vector<std::wstring>{L"C:\\A\tCtrl+Alt+A", L"C:\\B && B", L"-", L"Configure Shortcuts",
                                                 L"Configure Options", L"About Vantroo", L"-", L"Help",
                                                 L"Exit Vantroo"}));
    EXPECT_TRUE(IsWindowVisible(rig.Form.Handle()));
    EXPECT_EQ(rig.Form.ActivePage(), MainPage::Options);

    // Opened again: the same items, not twice as many; Escape closes it and runs nothing.
    RunInModalLoop({[&] { items = OpenMenuItems(); }, [] { MenuKey(VK_ESCAPE); }});
    SendMessageW(rig.Form.Handle(), MainWindow::kTrayMessage, 1, WM_RBUTTONUP);
    ExpectAllStepsRan();
    EXPECT_EQ(items.size(), 9u);
    EXPECT_TRUE(rig.Shell.Explored.empty());
    EXPECT_EQ(FindWindowW(L"#32768", nullptr) && IsWindowVisible(FindWindowW(L"#32768", nullptr)), false);
}

TEST(Tray, ExitFromTheMenuEndsWithoutAskingAndTakesTheIconAway)
{
    Rig rig;
    rig.Controller.ShowAtStart(false);
    ASSERT_TRUE(rig.Form.TrayIconAdded());
    int closed = 0;
    rig.Form.SetOnClosed([&] { ++closed; });
    // "Exit Vantroo" is the last item: up from the top wraps round to it.
    RunInModalLoop({[] { MenuKey(VK_UP); }, [] { MenuKey(VK_RETURN); }});
    SendMessageW(rig.Form.Handle(), MainWindow::kTrayMessage, 1, WM_RBUTTONUP);
    ExpectAllStepsRan();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(rig.Messages.Shown.empty()) << "no question, whatever the option says";
    EXPECT_FALSE(ShellHoldsIcon(rig.Form.Handle()));
}

}  // namespace
}  // namespace vantroo::testing
