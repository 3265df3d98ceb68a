#include "ui/win32/MainWindow.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>

#include "core/ShortcutText.h"
#include "ui/win32/AccessibleNames.h"
#include "ui/win32/ShortcutDialog.h"

namespace vantroo::win32 {

namespace {

const wchar_t kPageClass[] = L"VantrooPage";
constexpr UINT_PTR kTrayGraceTimer = 1;

// The window whose keyboard messages the message hook hands to the dialog
// manager (Tab, arrows and mnemonics between the controls).
MainWindow* gKeyboardTarget = nullptr;

void RegisterClasses(HICON large, HICON small)
{
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    if (!GetClassInfoExW(ResourceModule(), kMainWindowClass, &existing)) {
        WNDCLASSEXW main = {};
        main.cbSize = sizeof main;
        main.lpfnWndProc = DefWindowProcW;  // replaced at creation
        main.hInstance = ResourceModule();
        main.hIcon = large;
        main.hIconSm = small;
        main.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        main.lpszClassName = kMainWindowClass;
        RegisterClassExW(&main);
    }
    if (!GetClassInfoExW(ResourceModule(), kPageClass, &existing)) {
        WNDCLASSEXW page = {};
        page.cbSize = sizeof page;
        page.lpfnWndProc = DefWindowProcW;
        page.hInstance = ResourceModule();
        page.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        page.lpszClassName = kPageClass;
        RegisterClassExW(&page);
    }
}

}  // namespace

MainWindow::MainWindow(MainController& controller, PlatformTexts texts, Win32WindowHooks hooks)
    : FController(controller), FTexts(std::move(texts)), FHooks(std::move(hooks))
{
    RegisterClasses(ApplicationIcon(32), ApplicationIcon(16));

    // A title bar without buttons and a fixed border: no close box, no
    // window menu; the window is left through its buttons.
    FWindow = CreateWindowExW(WS_EX_CONTROLPARENT, kMainWindowClass, Widen(kProductName).c_str(),
                              WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100,
                              nullptr, nullptr, ResourceModule(), nullptr);
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));

    FTrayIcon = std::make_unique<TrayIcon>(FWindow, Widen(kProductName));
    AllowMessage(FWindow, WM_COPYDATA);

    // The controls wait for the first showing (CreateControls): most starts
    // end in the tray, where nobody sees them, and they load the common
    // controls and the theme library.
    ApplyDpi(DpiOf(FWindow));

    // Centred now, so the dialog has a place to centre over even when the
    // window is never shown; centred again at the first showing.
    CentreOnWorkArea();

    gKeyboardTarget = this;
    FKeyboardHook = SetWindowsHookExW(WH_GETMESSAGE, KeyboardHook, nullptr, GetCurrentThreadId());
    FController.AttachMainWindow(this);
}

MainWindow::~MainWindow()
{
    FController.AttachMainWindow(nullptr);
    if (gKeyboardTarget == this)
        gKeyboardTarget = nullptr;
    if (FKeyboardHook)
        UnhookWindowsHookEx(FKeyboardHook);
    FTrayIcon.reset();
    FList.reset();
    // Nothing that the windows send while they go reaches this object.
    for (HWND page : FPages)
        SetWindowLongPtrW(page, GWLP_USERDATA, 0);
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    DestroyWindow(FWindow);
    if (FTitleFont)
        DeleteObject(FTitleFont);
}

HWND MainWindow::Control(ControlId id) const
{
    return FControls[std::size_t(id - IdPages)];
}

HWND MainWindow::CreatePage()
{
    HWND page = CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                Pages, nullptr, ResourceModule(), nullptr);
    SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PageProc));
    return page;
}

void MainWindow::CreateControls()
{
    if (Pages)
        return;
    InitCommonControlClasses();
    MakeControls();
    ApplyDpi(DpiOf(FWindow));
    SetActivePage(FPage);
    // What the window would have shown had it existed all along.
    SetOptionChecks(FController.CurrentOptions());
    FController.RefreshShortcutList();
}

void MainWindow::MakeControls()
{
    using K = Layout::FontKind;
    auto keep = [this](ControlId id, HWND control) {
        FControls[std::size_t(id - IdPages)] = control;
        return control;
    };

    // In tab order: the page control (its pages' controls follow it), then
    // the buttons below it.
    Pages = keep(IdPages, CreateChild(FWindow, WC_TABCONTROLW, L"",
                                                    WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TCS_HOTTRACK,
                                                    IdPages, WS_EX_CONTROLPARENT));
    const char* captions[] = {kShortcutsPageCaption, kOptionsPageCaption, kAboutPageCaption};
    for (int i = 0; i < 3; ++i) {
        std::wstring caption = Widen(captions[i]);
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = caption.data();
        SendMessageW(Pages, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        FPages[std::size_t(i)] = CreatePage();
    }
    HWND status = keep(IdStatusLabel, CreateChild(FWindow, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX, IdStatusLabel));
    HWND help = keep(IdHelpButton, CreateChild(FWindow, WC_BUTTONW, Widen(kHelpButtonCaption), WS_TABSTOP, IdHelpButton));
    HWND exit = keep(IdExitButton, CreateChild(FWindow, WC_BUTTONW, Widen(kExitButtonCaption), WS_TABSTOP, IdExitButton));
    HWND tray = keep(IdTrayButton, CreateChild(FWindow, WC_BUTTONW, Widen(kTrayButtonCaption), WS_TABSTOP, IdTrayButton));
    FLayout.Add(Pages, 3, 6, 451, 233);
    FLayout.Add(status, 56, 243, 177, 33, K::Bold);
    FLayout.Add(help, 245, 249, 65, 25);
    FLayout.Add(exit, 317, 249, 65, 25);
    FLayout.Add(tray, 389, 249, 65, 25, K::Bold);

    // "Folder Shortcuts"
    HWND shortcuts = Page(MainPage::Shortcuts);
    HWND buttonDelete = keep(IdDeleteButton, CreateChild(shortcuts, WC_BUTTONW, Widen(kDeleteButtonCaption), WS_TABSTOP,
                                                         IdDeleteButton));
    HWND buttonNew = keep(IdNewButton, CreateChild(shortcuts, WC_BUTTONW, Widen(kNewButtonCaption), WS_TABSTOP,
                                                   IdNewButton));
    HWND buttonEdit = keep(IdEditButton, CreateChild(shortcuts, WC_BUTTONW, Widen(kEditButtonCaption), WS_TABSTOP,
                                                     IdEditButton));
    FList = std::make_unique<TabbedListBox>(shortcuts, IdShortcutList);
    keep(IdShortcutList, FList->Handle());
    // No label stands before the list to name it for screen readers: the
    // annotation names it, and so does its own (never drawn) text where the
    // system reads that instead.
    SetWindowTextW(FList->Handle(), Widen(kShortcutListName).c_str());
    SetAccessibleName(FList->Handle(), Widen(kShortcutListName));
    EnableWindow(buttonDelete, FALSE);
    FPageLayout.Add(buttonNew, 6, 6, 81, 25);
    FPageLayout.Add(buttonEdit, 93, 6, 81, 25);
    FPageLayout.Add(buttonDelete, 181, 6, 91, 25);
    FPageLayout.Add(FList->Handle(), 6, 38, 432, 161);

    // "Options"
    struct Box {
        ControlId Id;
        std::string Caption;
        int Top;
        int Width;
    };
    const Box boxes[] = {
        {IdWarnWeakKeyBox, kWarnWeakKeyOption, 16, 433},
        {IdConfirmExitBox, kConfirmExitOption, 40, 425},
        {IdDoubleClickEditsBox, FTexts.DoubleClickEditsOption, 64, 425},
        {IdSwitchFileDialogsBox, kSwitchFileDialogsOption, 104, 425},
        {IdRunAtStartupBox, FTexts.RunAtStartupOption, 176, 425},
    };
    for (const Box& box : boxes) {
        HWND check = keep(box.Id, CreateChild(Page(MainPage::Options), WC_BUTTONW, Widen(box.Caption),
                                              WS_TABSTOP | BS_AUTOCHECKBOX, box.Id));
        FPageLayout.Add(check, 8, box.Top, box.Width, 17, K::Normal, true);
    }

    // "About"
    HWND about = Page(MainPage::About);
    // The controller opens a link's target.
    const auto link = [](const char* caption) { return L"<a>" + Widen(caption) + L"</a>"; };
    HWND label1 = CreateChild(about, WC_STATICW, Widen(kProductName), SS_LEFT | SS_NOPREFIX, -1);
    HWND label2 = CreateChild(about, WC_STATICW, Widen(AboutVersionText()), SS_LEFT | SS_NOPREFIX, -1);
    HWND label4 = CreateChild(about, WC_STATICW, Widen(kAboutText), SS_LEFT | SS_NOPREFIX, -1);
    HWND link1 = keep(IdWebSiteLink, CreateChild(about, WC_LINK, link(kWebSiteAddress), WS_TABSTOP,
                                                 IdWebSiteLink));
    HWND link2 = keep(IdEmailLink,
                      CreateChild(about, WC_LINK, link(kEmailCaption), WS_TABSTOP, IdEmailLink));
    HWND label3 = CreateChild(about, WC_STATICW, Widen(kCopyrightText), SS_RIGHT | SS_NOPREFIX, -1);
    FPageLayout.Add(label1, 8, 8, 425, 32);
    FPageLayout.Add(label2, 8, 46, 54, 13, K::Normal, true);
    FPageLayout.Add(label4, 8, 73, 321, 39);
    FPageLayout.Add(link1, 8, 128, 129, 13, K::Normal, true);
    FPageLayout.Add(link2, 8, 147, 175, 13, K::Normal, true);
    FPageLayout.Add(label3, 185, 176, 255, 26);
    TitleLabel = label1;  // its own font: see ApplyDpi
}

void MainWindow::ApplyDpi(int dpi)
{
    const SIZE outer = OuterSizeFor(FWindow, 457, 277, dpi);
    SetWindowPos(FWindow, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!Pages)
        return;
    FLayout.Apply(dpi);
    // The pages fill the page control's display area.
    RECT display = {};
    GetClientRect(Pages, &display);
    SendMessageW(Pages, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    for (HWND page : FPages)
        SetWindowPos(page, HWND_TOP, display.left, display.top, display.right - display.left,
                     display.bottom - display.top, SWP_NOACTIVATE);
    FPageLayout.Apply(dpi);

    HFONT title = CreateDesignFont(L"Arial", 27, dpi, true, true, ANSI_CHARSET);
    SendMessageW(TitleLabel, WM_SETFONT, reinterpret_cast<WPARAM>(title), TRUE);
    if (FTitleFont)
        DeleteObject(FTitleFont);
    FTitleFont = title;
    FList->FontChanged();
    InvalidateRect(FWindow, nullptr, TRUE);
}

// ---- window messages ---------------------------------------------------------

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->HandleMessage(message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(page, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
        // The controls of a page are the main window's.
        if (self)
            return self->HandleMessage(message, wParam, lParam);
        break;
    case WM_ERASEBKGND: {
        RECT client = {};
        GetClientRect(page, &client);
        // The page shows the page control's own background, themed or not.
        if (!IsAppThemed() || FAILED(DrawThemeParentBackground(page, reinterpret_cast<HDC>(wParam), &client)))
            FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        if (IsAppThemed() &&
            SUCCEEDED(DrawThemeParentBackground(reinterpret_cast<HWND>(lParam), dc, nullptr)))
            return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    }
    return DefWindowProcW(page, message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::KeyboardHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == PM_REMOVE && gKeyboardTarget) {
        MSG* message = reinterpret_cast<MSG*>(lParam);
        if (gKeyboardTarget->TranslateKeyboard(*message))
            message->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool MainWindow::TranslateKeyboard(MSG& message)
{
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST || !IsWindowVisible(FWindow) ||
        !(message.hwnd == FWindow || IsChild(FWindow, message.hwnd)))
        return false;
    if (message.message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000)) {
        const bool back = (message.wParam == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000)) || message.wParam == VK_PRIOR;
        if (message.wParam == VK_TAB || message.wParam == VK_PRIOR || message.wParam == VK_NEXT) {
            FController.CyclePage(back);
            return true;
        }
    }
    // The dialog manager would never stop on the page control: holding the
    // pages, it counts as their parent, not as a stop of its own.
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && !(GetKeyState(VK_MENU) & 0x8000)) {
        MoveFocusByTab((GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return true;
    }
    return IsDialogMessageW(FWindow, &message) != FALSE;
}

void MainWindow::MoveFocusByTab(bool back)
{
    const auto isStop = [](HWND control) {
        return IsWindowVisible(control) && IsWindowEnabled(control) &&
               (GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP);
    };
    std::vector<HWND> stops{Pages};
    for (HWND page : FPages) {
        if (!IsWindowVisible(page))
            continue;
        for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (isStop(child))
                stops.push_back(child);
    }
    for (ControlId id : {IdHelpButton, IdExitButton, IdTrayButton})
        if (isStop(Control(id)))
            stops.push_back(Control(id));
    const auto at = std::find(stops.begin(), stops.end(), GetFocus());
    // From nowhere in the round, Tab starts it and Shift+Tab ends it.
    std::size_t index = at != stops.end() ? std::size_t(at - stops.begin()) : back ? 0 : stops.size() - 1;
    index = (index + (back ? stops.size() - 1 : 1)) % stops.size();
    SetFocus(stops[index]);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (FTrayIcon->IsTaskbarCreated(message)) {
        // The taskbar started anew: its icons are gone.
        FController.TrayRestarted();
        return 0;
    }
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case TrayIcon::kMessage:
        switch (LOWORD(lParam)) {
        case WM_LBUTTONDOWN:
            FController.ShowFromTray();
            break;
        case WM_RBUTTONUP:
            OpenTrayMenu();
            break;
        }
        return 0;
    case WM_TIMER:
        if (wParam == kTrayGraceTimer) {
            KillTimer(FWindow, kTrayGraceTimer);
            FController.TrayGraceEnded();
        }
        return 0;
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!data || data->cbData > kCopyDataMaxBytes)
            return 0;
        if (data->dwData == kCopyDataShortcutCommand) {
            if (!FHooks.OnShortcutCommand)
                return kCopyDataNotTaken;
            const char* bytes = static_cast<const char*>(data->lpData);
            return LRESULT(FHooks.OnShortcutCommand(bytes ? std::string(bytes, data->cbData) : std::string(),
                                                    std::uintptr_t(wParam)));
        }
        if (!FHooks.OnCopyData)
            return kCopyDataNotTaken;
        return LRESULT(FHooks.OnCopyData(CopyDataPath(data->dwData, data->lpData, data->cbData), std::uintptr_t(wParam)));
    }
    case WM_QUERYENDSESSION:
        return FController.SessionMayEnd();
    case WM_ENDSESSION:
        // A false wParam: the end was called off.
        if (wParam && FHooks.OnEndSession)
            FHooks.OnEndSession();
        return 0;
    case WM_CLOSE:
        // A close request from the system takes the path of Exit, without its question.
        FController.CloseMainWindow();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(FWindow, focus))
                FLastFocus = focus;
        } else if (FLastFocus && IsWindow(FLastFocus) && IsWindowVisible(FLastFocus) &&
                   IsWindowEnabled(FLastFocus)) {
            SetFocus(FLastFocus);
        } else {
            SetFocus(Pages);
        }
        return 0;
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(FWindow, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ApplyDpi(HIWORD(wParam));
        return 0;
    }
    }
    return DefWindowProcW(FWindow, message, wParam, lParam);
}

void MainWindow::OnCommand(int id, int code)
{
    const auto checked = [this](ControlId box) {
        return SendMessageW(Control(box), BM_GETCHECK, 0, 0) == BST_CHECKED;
    };
    if (id == IdShortcutList) {
        if (code == LBN_SELCHANGE)
            FController.ListSelectionChanged();
        else if (code == LBN_DBLCLK)
            FController.ActivateSelected();
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IdNewButton: FController.NewShortcut(); break;
    case IdEditButton: FController.EditSelected(); break;
    case IdDeleteButton: FController.DeleteSelected(); break;
    case IdTrayButton: FController.HideToTray(); break;
    case IdExitButton: FController.Exit(); break;
    case IdHelpButton: FController.OpenHelp(); break;
    case IdWarnWeakKeyBox: FController.SetWarnWeakKey(checked(IdWarnWeakKeyBox)); break;
    case IdConfirmExitBox: FController.SetConfirmExit(checked(IdConfirmExitBox)); break;
    case IdDoubleClickEditsBox: FController.SetDoubleClickEdits(checked(IdDoubleClickEditsBox)); break;
    case IdRunAtStartupBox: FController.SetRunAtStartup(checked(IdRunAtStartupBox)); break;
    case IdSwitchFileDialogsBox: FController.SetSwitchFileDialogs(checked(IdSwitchFileDialogsBox)); break;
    }
}

void MainWindow::OnNotify(const NMHDR& header)
{
    if (header.hwndFrom == Pages && header.code == TCN_SELCHANGE) {
        ShowPage(ActivePage());
        return;
    }
    if ((header.idFrom == IdWebSiteLink || header.idFrom == IdEmailLink) &&
        (header.code == NM_CLICK || header.code == NM_RETURN) &&
        FController.OpenAboutLink(header.idFrom == IdWebSiteLink ? AboutLink::WebSite : AboutLink::Email)) {
        LITEM visited = {};
        visited.mask = LIF_ITEMINDEX | LIF_STATE;
        visited.iLink = reinterpret_cast<const NMLINK&>(header).item.iLink;
        visited.state = LIS_VISITED;
        visited.stateMask = LIS_VISITED;
        SendMessageW(header.hwndFrom, LM_SETITEM, 0, reinterpret_cast<LPARAM>(&visited));
    }
}

void MainWindow::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(FWindow, &paint);
    RECT client = {};
    GetClientRect(FWindow, &client);
    const int dpi = FLayout.Dpi();
    const int size = Scale(32, dpi);
    // The golden folder in the bottom-left corner, below the pages.
    DrawIconEx(dc, Scale(3, dpi), client.bottom - Scale(34, dpi), ApplicationIcon(size), size, size, 0, nullptr,
               DI_NORMAL);
    EndPaint(FWindow, &paint);
}

// ---- start, pages, close ---------------------------------------------------------

void MainWindow::SetOptionChecks(const Options& options)
{
    if (!Pages)
        return;
    const std::pair<ControlId, bool> boxes[] = {
        {IdWarnWeakKeyBox, options.WarnWeakKey},
        {IdConfirmExitBox, options.ConfirmExit},
        {IdDoubleClickEditsBox, options.DoubleClickEdits},
        {IdSwitchFileDialogsBox, options.SwitchFileDialogs},
        {IdRunAtStartupBox, options.RunAtStartup},
    };
    for (const auto& [box, value] : boxes)
        SendMessageW(Control(box), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void MainWindow::ShowTrayIcon()
{
    FTrayIcon->Add();
}

void MainWindow::RemoveTrayIcon()
{
    FTrayIcon->Remove();
}

bool MainWindow::ShowTrayNotice(const std::string& text)
{
    return FTrayIcon->ShowBalloon(Widen(kApplicationTitle), Widen(text));
}

void MainWindow::StartTrayGrace(int ms)
{
    SetTimer(FWindow, kTrayGraceTimer, UINT(ms), nullptr);
}

void MainWindow::CentreOnWorkArea()
{
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT outer = {};
    GetWindowRect(FWindow, &outer);
    SetWindowPos(FWindow, nullptr, (work.left + work.right - (outer.right - outer.left)) / 2,
                 (work.top + work.bottom - (outer.bottom - outer.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::ShowMainWindow()
{
    CreateControls();
    if (!FPlaced) {
        FPlaced = true;
        CentreOnWorkArea();
    }
    ShowWindow(FWindow, IsIconic(FWindow) ? SW_RESTORE : SW_SHOW);
    SetWindowPos(FWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(FWindow);
}

MainPage MainWindow::ActivePage() const
{
    if (!Pages)
        return FPage;
    return MainPage(SendMessageW(Pages, TCM_GETCURSEL, 0, 0));
}

void MainWindow::SetActivePage(MainPage page)
{
    FPage = page;
    if (!Pages)
        return;
    SendMessageW(Pages, TCM_SETCURSEL, WPARAM(page), 0);
    ShowPage(page);
}

bool MainWindow::MainWindowVisible() const
{
    return IsWindowVisible(FWindow) != FALSE;
}

void MainWindow::HideMainWindow()
{
    ShowWindow(FWindow, SW_HIDE);
}

void MainWindow::MinimizeMainWindow()
{
    ShowWindow(FWindow, SW_MINIMIZE);
}

void MainWindow::ShowPage(MainPage page)
{
    HWND focus = GetFocus();
    for (int i = 0; i < kMainPageCount; ++i)
        ShowWindow(FPages[std::size_t(i)], i == int(page) ? SW_SHOWNA : SW_HIDE);
    // The focus may have been on a page now hidden.
    if (focus && !IsWindowVisible(focus) && IsChild(FWindow, focus))
        SetFocus(Pages);
}

void MainWindow::EndApplication()
{
    KillTimer(FWindow, kTrayGraceTimer);
    RemoveTrayIcon();
    ShowWindow(FWindow, SW_HIDE);
    if (FOnClosed)
        FOnClosed();
}

// ---- list view -------------------------------------------------------------------

int MainWindow::SelectedIndex() const
{
    if (!FList)
        return -1;
    const LRESULT index = SendMessageW(FList->Handle(), LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : int(index);
}

void MainWindow::SetSelectedIndex(int index)
{
    if (!FList)
        return;
    SendMessageW(FList->Handle(), LB_SETCURSEL, WPARAM(index), 0);
}

void MainWindow::SetRows(const std::vector<std::string>& rows)
{
    if (!FList)
        return;
    HWND list = FList->Handle();
    FList->HideHint();
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& row : rows) {
        const LRESULT index = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(row).c_str()));
        // Read as words, not with the tab.
        if (index >= 0)
            SetAccessibleName(list, Widen(SpokenRowText(row)), long(index) + 1);
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void MainWindow::SetStatusText(const std::string& text)
{
    if (!Pages)
        return;
    SetWindowTextW(Control(IdStatusLabel), Widen(text).c_str());
}

void MainWindow::SetEditDeleteEnabled(bool enabled)
{
    if (!Pages)
        return;
    // A disabled button cannot keep the focus: the list takes it.
    HWND focus = GetFocus();
    if (!enabled && (focus == Control(IdDeleteButton) || focus == Control(IdEditButton)))
        SetFocus(FList->Handle());
    EnableWindow(Control(IdDeleteButton), enabled);
    EnableWindow(Control(IdEditButton), enabled);
}

// ---- tray ------------------------------------------------------------------------

void MainWindow::BringLastActiveForward()
{
    HWND last = GetLastActivePopup(FWindow);
    if (last && IsWindowVisible(last) && IsWindowEnabled(last))
        SetForegroundWindow(last);
}

HMENU MainWindow::TrayMenuAboutToShow()
{
    return CreateTrayMenu(FController.TrayMenuAboutToShow());
}

void MainWindow::OpenTrayMenu()
{
    HMENU menu = TrayMenuAboutToShow();
    const unsigned chosen = FTrayIcon->TrackMenu(menu);
    DestroyMenu(menu);
    if (chosen)
        TrayMenuCommand(chosen);
}

void MainWindow::TrayMenuCommand(unsigned id)
{
    FController.TrayItemChosen(id);
}

}  // namespace vantroo::win32
