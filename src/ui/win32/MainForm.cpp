/*
 * Builds and runs the main window: a tab control with three pages, the buttons below it, and the
 * tray icon with its menu. Clicks, menu choices and timers are handed to the MainController, which
 * calls back through the view methods to fill the list, the checks and the status line. The window
 * exists from construction, but its controls are made at the first showing; until then the view
 * methods drop what they are given or keep it in FPage, and CreateControls catches up. Pages are
 * children of the tab control and pass their controls' messages to the same handler as the main
 * window. A thread message hook supplies the dialog-style keyboard handling. At the end a small
 * adapter joins the form and the shortcut dialog behind IMainWindow.
 */
#include "ui/win32/MainForm.h"

#include <commctrl.h>
#include <shellapi.h>
#include <uxtheme.h>

#include "ui/win32/NewShortcut.h"

namespace vantroo::win32 {

namespace {

const wchar_t kPageClass[] = L"VantrooPage";
const wchar_t kProductName[] = L"Orbelle Vantroo";
constexpr UINT_PTR kTrayGraceTimer = 1;
constexpr UINT kTrayIconId = 1;

// The window whose keyboard messages the message hook hands to the dialog
// manager (Tab, arrows and mnemonics between the controls).
TVantrooMainForm* gKeyboardTarget = nullptr;

// Each class is looked up first and registered only when absent, so a second form in the same
// process uses the classes of the first.
void RegisterClasses(HICON large, HICON small)
{
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    if (!GetClassInfoExW(ResourceModule(), kMainWindowClass, &existing)) {
        WNDCLASSEXW main = {};
        main.cbSize = sizeof main;
        // The class starts with the default procedure because messages arrive while
        // CreateWindowExW is still running, before the window has a pointer to its object.
        main.lpfnWndProc = DefWindowProcW;  // replaced at creation
        main.hInstance = ResourceModule();
        main.hIcon = large;
        main.hIconSm = small;
        main.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // Windows takes a system colour as a class brush only when 1 is added to its index.
        main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        main.lpszClassName = kMainWindowClass;
        RegisterClassExW(&main);
    }
    // The page class has no background brush: PageProc paints the background itself in
    // WM_ERASEBKGND.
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

// The message that tells a program with a tray icon that the taskbar came
// back; an elevated Vantroo must let it through.
void AllowMessage(HWND window, UINT message)
{
    using Filter = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    static const auto filter = reinterpret_cast<Filter>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")));
    if (filter)
        filter(window, message, 1 /* MSGFLT_ALLOW */, nullptr);
}

}  // namespace

TVantrooMainForm::TVantrooMainForm(MainController& controller, Win32WindowHooks hooks)
    : FController(controller), FHooks(std::move(hooks))
{
    RegisterClasses(Icon(32), Icon(16));

    // A title bar without buttons and a fixed border: no close box, no
    // window menu; the window is left through its buttons.
    FWindow = CreateWindowExW(WS_EX_CONTROLPARENT, kMainWindowClass, kProductName,
                              WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100,
                              nullptr, nullptr, ResourceModule(), nullptr);
    // The object pointer goes in before the procedure that reads it, so WindowProc finds its form
    // from the first message it gets.
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));

    // The number is given out at run time and is the same for all programs that register this
    // name, so HandleMessage compares it with an if; it cannot be a case label.
    FTaskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    AllowMessage(FWindow, FTaskbarCreated);
    AllowMessage(FWindow, WM_COPYDATA);

    // The controls wait for the first showing (CreateControls): most starts
    // end in the tray, where nobody sees them, and they load the common
    // controls and the theme library.
    ApplyDpi(DpiOf(FWindow));

    // Centred now, so the dialog has a place to centre over even when the
    // window is never shown; centred again at the first showing.
    CentreOnWorkArea();

    // There is one target per process; a later form takes the keyboard over from an earlier one.
    gKeyboardTarget = this;
    // The hook covers this thread only. It sees messages in whatever loop fetches them, so the
    // keys also work while a loop other than the program's own is running.
    FKeyboardHook = SetWindowsHookExW(WH_GETMESSAGE, KeyboardHook, nullptr, GetCurrentThreadId());
    // Attached last, when the window and the hook exist and the controller can call the form.
    FController.AttachMainForm(this);
}

TVantrooMainForm::~TVantrooMainForm()
{
    // Detached first, so the controller no longer holds a form whose parts are being taken down.
    FController.AttachMainForm(nullptr);
    if (gKeyboardTarget == this)
        gKeyboardTarget = nullptr;
    if (FKeyboardHook)
        UnhookWindowsHookEx(FKeyboardHook);
    // The shell knows the icon by its window and id, so it is removed while FWindow still exists.
    RemoveTrayIcon();
    FList.reset();
    // Nothing that the windows send while they go reaches this object.
    for (HWND page : FPages)
        SetWindowLongPtrW(page, GWLP_USERDATA, 0);
    // From here WindowProc finds no object and leaves the messages of DestroyWindow to the default
    // procedure.
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    // This destroys the tab control, the pages and their controls too. The title font goes after
    // it, when no label uses it any more.
    DestroyWindow(FWindow);
    if (FTitleFont)
        DeleteObject(FTitleFont);
}

// The slot is the distance of the id from IdPageControl1, so that id must stay the lowest of those
// kept here. The view methods check PageControl1 before they ask for a control.
HWND TVantrooMainForm::Control(ControlId id) const
{
    return FControls[std::size_t(id - IdPageControl1)];
}

HICON TVantrooMainForm::Icon(int size) const
{
    // LR_SHARED leaves the icon to the system, so callers, OnPaint among them, never destroy it.
    // The fallback from LoadIconW is shared in the same way.
    auto icon = static_cast<HICON>(LoadImageW(ResourceModule(), L"MAINICON", IMAGE_ICON, size, size, LR_SHARED));
    return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

// A page is a child of the tab control, not of the main window. WS_EX_CONTROLPARENT lets the
// dialog manager go down into it, so Tab reaches the controls on the page. As in the constructor,
// the object pointer is stored before the procedure.
HWND TVantrooMainForm::CreatePage()
{
    HWND page = CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                PageControl1, nullptr, ResourceModule(), nullptr);
    SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PageProc));
    return page;
}

// Makes the controls once; PageControl1 doubles as the mark that this is done. The order matters:
// ApplyDpi, which until now could only size the window, needs the controls to place them, and the
// page, the checks and the rows can only be set on controls that exist. Setters called earlier
// returned without effect, so the current state is fetched again here.
void TVantrooMainForm::CreateControls()
{
    if (PageControl1)
        return;
    InitCommonControlClasses();
    MakeControls();
    ApplyDpi(DpiOf(FWindow));
    SetCurrentPage(FPage);
    // What the window would have shown had it existed all along.
    SetOptionChecks(FController.CurrentOptions());
    FController.RefreshShortcutList();
}

void TVantrooMainForm::MakeControls()
{
    using K = Layout::FontKind;
    // Stores the handle under its id, so Control can find it later, and hands it back for the
    // layout calls.
    auto keep = [this](ControlId id, HWND control) {
        FControls[std::size_t(id - IdPageControl1)] = control;
        return control;
    };

    // In tab order: the page control (its pages' controls follow it), then
    // the buttons below it.
    PageControl1 = keep(IdPageControl1, CreateChild(FWindow, WC_TABCONTROLW, L"",
                                                    WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TCS_HOTTRACK,
                                                    IdPageControl1, WS_EX_CONTROLPARENT));
    // The order is binding: the tab index, the slot in FPages and the MainPage value are the same
    // number, and ShowPage and ActivePage rely on that.
    const wchar_t* captions[] = {L"Folder Shortcuts", L"Options", L"About"};
    for (int i = 0; i < 3; ++i) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(captions[i]);
        SendMessageW(PageControl1, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        FPages[std::size_t(i)] = CreatePage();
    }
    HWND status = keep(IdLabelStatus, CreateChild(FWindow, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX, IdLabelStatus));
    HWND help = keep(IdButton3, CreateChild(FWindow, WC_BUTTONW, L"Help", WS_TABSTOP, IdButton3));
    HWND exit = keep(IdButton2, CreateChild(FWindow, WC_BUTTONW, L"Exit", WS_TABSTOP, IdButton2));
    HWND tray = keep(IdButton1, CreateChild(FWindow, WC_BUTTONW, L"Tray", WS_TABSTOP, IdButton1));
    // Design pixels in a client area of 457 by 277. The tab control ends at 3 + 451 = 454, as does
    // the Tray button at 389 + 65, which leaves 3 at the right; the buttons end at 249 + 25 = 274,
    // which leaves 3 at the bottom. The status text starts at 56 to stay clear of the icon that
    // OnPaint draws.
    FLayout.Add(PageControl1, 3, 6, 451, 233);
    FLayout.Add(status, 56, 243, 177, 33, K::Bold);
    FLayout.Add(help, 245, 249, 65, 25);
    FLayout.Add(exit, 317, 249, 65, 25);
    FLayout.Add(tray, 389, 249, 65, 25, K::Bold);

    // "Folder Shortcuts"
    HWND shortcuts = FPages[PageShortcuts];
    HWND buttonDelete = keep(IdButtonDelete, CreateChild(shortcuts, WC_BUTTONW, L"Delete Selected", WS_TABSTOP,
                                                         IdButtonDelete));
    HWND buttonNew = keep(IdButtonNew, CreateChild(shortcuts, WC_BUTTONW, L"New Shortcut", WS_TABSTOP, IdButtonNew));
    HWND buttonEdit = keep(IdButtonEdit, CreateChild(shortcuts, WC_BUTTONW, L"Edit Selected", WS_TABSTOP,
                                                     IdButtonEdit));
    FList = std::make_unique<TTabbedListBox>(shortcuts, IdRzTabbedListBox1);
    keep(IdRzTabbedListBox1, FList->Handle());
    EnableWindow(buttonDelete, FALSE);
    // Positions in FPageLayout count from the corner of the page, not of the window.
    FPageLayout.Add(buttonNew, 6, 6, 81, 25);
    FPageLayout.Add(buttonEdit, 93, 6, 81, 25);
    FPageLayout.Add(buttonDelete, 181, 6, 91, 25);
    FPageLayout.Add(FList->Handle(), 6, 38, 432, 161);

    // "Options"
    struct Box {
        ControlId Id;
        const wchar_t* Caption;
        int Top;
        int Width;
    };
    // Every box starts at the same left edge and may grow with its caption. A new box also needs
    // its line in SetOptionChecks and a case in OnCommand.
    const Box boxes[] = {
        {IdCheckBoxWeakWarn, L"Warn when selected shortcut key combination is \"weak.\"", 16, 433},
        {IdCheckBoxConfirmExit, L"Confirm on exit button click.", 40, 425},
        {IdCheckBoxDClickEdit,
         L"Double-click on folder in Folder Shortcuts edits shortcut instead of opening Explorer.", 64, 425},
        {IdCheckBoxRunOnStarup, L"Run Vantroo automatically when Windows starts.", 176, 425},
    };
    for (const Box& box : boxes) {
        HWND check = keep(box.Id, CreateChild(FPages[PageOptions], WC_BUTTONW, box.Caption,
                                              WS_TABSTOP | BS_AUTOCHECKBOX, box.Id));
        FPageLayout.Add(check, 8, box.Top, box.Width, 17, K::Normal, true);
    }

    // "About"
    HWND about = FPages[PageAbout];
    // The plain labels carry the id -1 and are not kept in FControls, as no code looks them up by
    // id.
    HWND label1 = CreateChild(about, WC_STATICW, kProductName, SS_LEFT | SS_NOPREFIX, -1);
    HWND label2 = CreateChild(about, WC_STATICW, L"Version 1.3", SS_LEFT | SS_NOPREFIX, -1);
    HWND label4 = CreateChild(about, WC_STATICW,
                              L"Vantroo is a free program. Enjoy!\n\nVisit our web site for more of our software.",
                              SS_LEFT | SS_NOPREFIX, -1);
    HWND link1 = keep(IdRzURLLabel1,
                      CreateChild(about, WC_LINK,
                                  L"<a href=\"https://www.example.com/vantroo\">https://www.example.com/vantroo</a>",
                                  WS_TABSTOP, IdRzURLLabel1));
    HWND link2 = keep(IdRzURLLabel2,
                      CreateChild(about, WC_LINK,
                                  L"<a href=\"mailto:vantroo@example.com?subject=Orbelle%20Vantroo\">"
                                  L"Email: vantroo@example.com</a>",
                                  WS_TABSTOP, IdRzURLLabel2));
    HWND label3 = CreateChild(about, WC_STATICW,
                              L"Copyright \u00A9 2026 Orbelle Software\n1 Example Way, Sampletown, Nowhereland",
                              SS_RIGHT | SS_NOPREFIX, -1);
    FPageLayout.Add(label1, 8, 8, 425, 32);
    FPageLayout.Add(label2, 8, 46, 54, 13, K::Normal, true);
    FPageLayout.Add(label4, 8, 73, 321, 39);
    FPageLayout.Add(link1, 8, 128, 129, 13, K::Normal, true);
    FPageLayout.Add(link2, 8, 147, 175, 13, K::Normal, true);
    FPageLayout.Add(label3, 185, 176, 255, 26);
    Label1 = label1;  // its own font: see ApplyDpi
}

// Sizes the window and, once there are controls, places them and renews the fonts. Called by the
// constructor, by CreateControls and for WM_DPICHANGED. The window keeps its position; only the
// size is set.
void TVantrooMainForm::ApplyDpi(int dpi)
{
    const SIZE outer = OuterSizeFor(FWindow, 457, 277, dpi);
    SetWindowPos(FWindow, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Before the first showing there is only the outer frame to size.
    if (!PageControl1)
        return;
    FLayout.Apply(dpi);
    // The pages fill the page control's display area.
    RECT display = {};
    // TCM_ADJUSTRECT turns the tab control's client area into the part below the tabs. It is asked
    // after FLayout.Apply because the answer depends on the control's new size and font.
    GetClientRect(PageControl1, &display);
    SendMessageW(PageControl1, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    for (HWND page : FPages)
        SetWindowPos(page, HWND_TOP, display.left, display.top, display.right - display.left,
                     display.bottom - display.top, SWP_NOACTIVATE);
    FPageLayout.Apply(dpi);

    // Made and set after FPageLayout.Apply, which gives Label1 the common font along with the
    // other controls. The old title font is deleted only once the label has the new one, so the
    // label never holds a deleted font.
    HFONT title = CreateDesignFont(L"Arial", 27, dpi, true, true, ANSI_CHARSET);
    SendMessageW(Label1, WM_SETFONT, reinterpret_cast<WPARAM>(title), TRUE);
    if (FTitleFont)
        DeleteObject(FTitleFont);
    FTitleFont = title;
    FList->FontChanged();
    InvalidateRect(FWindow, nullptr, TRUE);
}

// ---- window messages ---------------------------------------------------------

LRESULT CALLBACK TVantrooMainForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pointer is null once the destructor has cleared it; such messages get the default
    // treatment.
    auto* self = reinterpret_cast<TVantrooMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->HandleMessage(message, wParam, lParam);
}

// Controls send their notifications to their parent, which here is the page. Commands and
// notifications go on to HandleMessage, so the main window handles them as if the controls were
// its own; the page itself sees only to the background.
LRESULT CALLBACK TVantrooMainForm::PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<TVantrooMainForm*>(GetWindowLongPtrW(page, GWLP_USERDATA));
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
        // Nonzero says that the background is done, so Windows does not erase it again.
        return 1;
    }
    // Gives labels and check boxes the background of the page. With themes, the parent's
    // background is drawn into the control's own DC, and the empty brush keeps the control from
    // painting over it. Otherwise the control gets the plain button-face brush, which belongs to
    // the system and is not deleted.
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

LRESULT CALLBACK TVantrooMainForm::KeyboardHook(int code, WPARAM wParam, LPARAM lParam)
{
    // PM_REMOVE keeps a message that is merely peeked at from being handled now and once more when
    // it is taken off the queue. A message that has been handled becomes WM_NULL, since the loop
    // will still dispatch it.
    if (code == HC_ACTION && wParam == PM_REMOVE && gKeyboardTarget) {
        MSG* message = reinterpret_cast<MSG*>(lParam);
        if (gKeyboardTarget->TranslateKeyboard(*message))
            message->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Returns true when the key has been dealt with. Keys for other windows of the thread, and all
// keys while the main window is hidden, pass untouched.
bool TVantrooMainForm::TranslateKeyboard(MSG& message)
{
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST || !IsWindowVisible(FWindow) ||
        !(message.hwnd == FWindow || IsChild(FWindow, message.hwnd)))
        return false;
    // Ctrl+Tab and Ctrl+Page Down go forward, Ctrl+Shift+Tab and Ctrl+Page Up go back. This comes
    // before IsDialogMessageW, which would take Tab as a move between controls.
    if (message.message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000)) {
        const bool back = (message.wParam == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000)) || message.wParam == VK_PRIOR;
        if (message.wParam == VK_TAB || message.wParam == VK_PRIOR || message.wParam == VK_NEXT) {
            FController.CyclePage(back);
            return true;
        }
    }
    return IsDialogMessageW(FWindow, &message) != FALSE;
}

// Handles the messages of the main window and the commands and notifications that PageProc passes
// on. What it does not handle goes to the default procedure for FWindow.
LRESULT TVantrooMainForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The test for 0 covers a failed registration: 0 is also WM_NULL, which OpenTrayMenu posts to
    // this window.
    if (message == FTaskbarCreated && FTaskbarCreated != 0) {
        // The taskbar started anew: its icons are gone.
        if (FTrayEnabled)
            AddTrayIcon();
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
    case kTrayMessage:
        // For this icon the low word of lParam is the mouse message itself; wParam would be the
        // icon's id.
        switch (LOWORD(lParam)) {
        case WM_LBUTTONDOWN:
            RzTrayIcon1LButtonDown();
            break;
        case WM_RBUTTONUP:
            OpenTrayMenu();
            break;
        }
        return 0;
    case WM_TIMER:
        if (wParam == kTrayGraceTimer) {
            // A window timer repeats until it is killed. Killing it before the call makes it fire
            // once and leaves TrayGraceEnded free to start another.
            KillTimer(FWindow, kTrayGraceTimer);
            FController.TrayGraceEnded();
        }
        return 0;
    case WM_COPYDATA: {
        // The block belongs to the sender and is valid only during this message, so the path is
        // taken from it here. The size is checked before the contents are read, and the result of
        // the handler becomes the sender's return value from SendMessage.
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!data || data->cbData > kCopyDataMaxBytes)
            return 0;
        if (FController.Finished() || !FHooks.OnCopyData)
            return kCopyDataNotTaken;
        return LRESULT(FHooks.OnCopyData(CopyDataPath(data->dwData, data->lpData, data->cbData)));
    }
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // wParam is FALSE when the end of the session was called off; then the icon stays and the
        // program goes on. Otherwise the clean-up is done within this message, because the process
        // may be ended once it returns.
        if (wParam) {
            RemoveTrayIcon();
            FTrayEnabled = false;
            if (FHooks.OnEndSession)
                FHooks.OnEndSession();
        }
        return 0;
    case WM_CLOSE:
        // A close request from the system takes the path of Exit, without its question.
        FController.CloseMainWindow();
        return 0;
    case WM_ACTIVATE:
        // Remembers the control with the focus when the window is left and gives the focus back on
        // return. If that control has since been hidden, disabled or destroyed, the tab control
        // takes it. The default procedure is not called, as it would put the focus on the window
        // itself.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(FWindow, focus))
                FLastFocus = focus;
        } else if (FLastFocus && IsWindow(FLastFocus) && IsWindowVisible(FLastFocus) &&
                   IsWindowEnabled(FLastFocus)) {
            SetFocus(FLastFocus);
        } else {
            SetFocus(PageControl1);
        }
        return 0;
    case WM_DPICHANGED: {
        // Only the corner of the suggested rectangle is used. ApplyDpi works the size out anew
        // from the design size, so rounding does not add up over several moves between monitors.
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(FWindow, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ApplyDpi(HIWORD(wParam));
        return 0;
    }
    }
    return DefWindowProcW(FWindow, message, wParam, lParam);
}

void TVantrooMainForm::OnCommand(int id, int code)
{
    // An automatic check box changes its mark before it reports the click, so this reads the new
    // state.
    const auto checked = [this](ControlId box) {
        return SendMessageW(Control(box), BM_GETCHECK, 0, 0) == BST_CHECKED;
    };
    // The list comes first because a notification code has a meaning only together with its kind
    // of control; the test for BN_CLICKED below would drop the list's codes.
    if (id == IdRzTabbedListBox1) {
        if (code == LBN_SELCHANGE)
            FController.ListSelectionChanged();
        else if (code == LBN_DBLCLK)
            FController.RzTabbedListBox1DblClick();
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IdButtonNew: FController.ButtonNewClick(); break;
    case IdButtonEdit: FController.ButtonEditClick(); break;
    case IdButtonDelete: FController.ButtonDeleteClick(); break;
    case IdButton1: FController.Button1Click(); break;
    case IdButton2: FController.Button2Click(); break;
    case IdButton3: FController.Button3Click(); break;
    case IdCheckBoxWeakWarn: FController.CheckBoxWeakWarnClick(checked(IdCheckBoxWeakWarn)); break;
    case IdCheckBoxConfirmExit: FController.CheckBoxConfirmExitClick(checked(IdCheckBoxConfirmExit)); break;
    case IdCheckBoxDClickEdit: FController.CheckBoxDClickEditClick(checked(IdCheckBoxDClickEdit)); break;
    case IdCheckBoxRunOnStarup: FController.CheckBoxRunOnStarupClick(checked(IdCheckBoxRunOnStarup)); break;
    }
}

void TVantrooMainForm::OnNotify(const NMHDR& header)
{
    // TCN_SELCHANGE arrives after the tab has changed, so CurrentPage already gives the new page.
    if (header.hwndFrom == PageControl1 && header.code == TCN_SELCHANGE) {
        ShowPage(CurrentPage());
        return;
    }
    // A link reports a mouse click as NM_CLICK and the Enter key as NM_RETURN; both open the
    // address.
    if ((header.idFrom == IdRzURLLabel1 || header.idFrom == IdRzURLLabel2) &&
        (header.code == NM_CLICK || header.code == NM_RETURN)) {
        const auto& link = reinterpret_cast<const NMLINK&>(header);
        SHELLEXECUTEINFOW execute = {};
        execute.cbSize = sizeof execute;
        execute.hwnd = FWindow;
        execute.lpVerb = L"open";
        execute.lpFile = link.item.szUrl;
        execute.nShow = SW_SHOWNORMAL;
        // The link is marked as visited only when the shell accepted it.
        if (ShellExecuteExW(&execute)) {
            LITEM visited = {};
            visited.mask = LIF_ITEMINDEX | LIF_STATE;
            visited.iLink = link.item.iLink;
            visited.state = LIS_VISITED;
            visited.stateMask = LIS_VISITED;
            SendMessageW(header.hwndFrom, LM_SETITEM, 0, reinterpret_cast<LPARAM>(&visited));
        }
    }
}

void TVantrooMainForm::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(FWindow, &paint);
    RECT client = {};
    GetClientRect(FWindow, &client);
    // At 144 dpi the icon is 48 pixels wide and high, and its top lies 51 above the bottom edge,
    // which leaves 3 pixels below it.
    const int dpi = FLayout.Dpi();
    const int size = Scale(32, dpi);
    // The golden folder in the bottom-left corner, below the pages.
    DrawIconEx(dc, Scale(3, dpi), client.bottom - Scale(34, dpi), Icon(size), size, size, 0, nullptr, DI_NORMAL);
    EndPaint(FWindow, &paint);
}

// ---- start, pages, close ---------------------------------------------------------

void TVantrooMainForm::FormCreate()
{
    FController.FormCreate();
}

void TVantrooMainForm::SetOptionChecks(const Options& options)
{
    // Nothing is lost by returning here: CreateControls sets the checks from the current options.
    if (!PageControl1)
        return;
    const std::pair<ControlId, bool> boxes[] = {
        {IdCheckBoxWeakWarn, options.WarnWeakKey},
        {IdCheckBoxConfirmExit, options.ConfirmExit},
        {IdCheckBoxDClickEdit, options.DClickEdits},
        {IdCheckBoxRunOnStarup, options.RunOnStarup},
    };
    // BM_SETCHECK sends no BN_CLICKED, so setting a box does not come back to the controller as a
    // click.
    for (const auto& [box, value] : boxes)
        SendMessageW(Control(box), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TVantrooMainForm::ShowAtStart(bool showMainWindow)
{
    FController.ShowAtStart(showMainWindow);
}

void TVantrooMainForm::ShowTrayIcon()
{
    // FTrayEnabled says that the icon is wanted, FTrayAdded that the shell took it. With the wish
    // noted first, an icon that cannot be added yet is added when the taskbar announces itself.
    FTrayEnabled = true;
    AddTrayIcon();
}

void TVantrooMainForm::StartTrayGrace(int ms)
{
    // Starting it again while it runs replaces the timer, so the wait begins anew.
    SetTimer(FWindow, kTrayGraceTimer, UINT(ms), nullptr);
}

// Centres the window, at its present size, on the work area of the primary monitor. With a work
// area from 60 to 1920 and a window 460 wide, left is (60 + 1920 - 460) / 2 = 760, which leaves
// 700 free on each side.
void TVantrooMainForm::CentreOnWorkArea()
{
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT outer = {};
    GetWindowRect(FWindow, &outer);
    SetWindowPos(FWindow, nullptr, (work.left + work.right - (outer.right - outer.left)) / 2,
                 (work.top + work.bottom - (outer.bottom - outer.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TVantrooMainForm::ShowMainWindow()
{
    // Before ShowWindow, so the window appears with its contents.
    CreateControls();
    // Only the first showing centres the window; later ones leave it where the user moved it.
    if (!FPlaced) {
        FPlaced = true;
        CentreOnWorkArea();
    }
    ShowWindow(FWindow, IsIconic(FWindow) ? SW_RESTORE : SW_SHOW);
    SetWindowPos(FWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(FWindow);
}

// Once the tab control exists it is the one that knows the page: a click on a tab does not update
// FPage, which serves only until the controls are made.
int TVantrooMainForm::CurrentPage() const
{
    if (!PageControl1)
        return FPage;
    return int(SendMessageW(PageControl1, TCM_GETCURSEL, 0, 0));
}

void TVantrooMainForm::SetCurrentPage(int page)
{
    FPage = page;
    if (!PageControl1)
        return;
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the page has to be switched here as well.
    SendMessageW(PageControl1, TCM_SETCURSEL, WPARAM(page), 0);
    ShowPage(page);
}

MainPage TVantrooMainForm::ActivePage() const
{
    return MainPage(CurrentPage());
}

void TVantrooMainForm::SetActivePage(MainPage page)
{
    SetCurrentPage(int(page));
}

bool TVantrooMainForm::MainWindowVisible() const
{
    return IsWindowVisible(FWindow) != FALSE;
}

void TVantrooMainForm::HideMainWindow()
{
    ShowWindow(FWindow, SW_HIDE);
}

void TVantrooMainForm::MinimizeMainWindow()
{
    ShowWindow(FWindow, SW_MINIMIZE);
}

// Shows one page and hides the others. SW_SHOWNA shows a page without activating it.
void TVantrooMainForm::ShowPage(int page)
{
    HWND focus = GetFocus();
    for (int i = 0; i < 3; ++i)
        ShowWindow(FPages[std::size_t(i)], i == page ? SW_SHOWNA : SW_HIDE);
    // The focus may have been on a page now hidden.
    if (focus && !IsWindowVisible(focus) && IsChild(FWindow, focus))
        SetFocus(PageControl1);
}

// Takes the program off the screen: no timer, no icon, no window. With FTrayEnabled cleared, a
// restarted taskbar does not bring the icon back. The handler is called last, after the form's own
// state is settled.
void TVantrooMainForm::EndApplication()
{
    KillTimer(FWindow, kTrayGraceTimer);
    RemoveTrayIcon();
    FTrayEnabled = false;
    ShowWindow(FWindow, SW_HIDE);
    if (FOnClosed)
        FOnClosed();
}

// ---- list view -------------------------------------------------------------------

int TVantrooMainForm::SelectedIndex() const
{
    if (!FList)
        return -1;
    const LRESULT index = SendMessageW(FList->Handle(), LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : int(index);
}

void TVantrooMainForm::SetSelectedIndex(int index)
{
    if (!FList)
        return;
    // An index of -1 clears the selection. The list sends no LBN_SELCHANGE for this message, so
    // the controller does not hear of its own change.
    SendMessageW(FList->Handle(), LB_SETCURSEL, WPARAM(index), 0);
}

// Replaces all the rows. Emptying the list also drops the selection, so a caller that wants to
// keep it must set it again.
void TVantrooMainForm::SetRows(const std::vector<std::string>& rows)
{
    if (!FList)
        return;
    HWND list = FList->Handle();
    FList->HideHint();
    // Drawing is off while the rows change, so the list does not flicker; it has to be turned on
    // again before the repaint is asked for.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& row : rows)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(row).c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void TVantrooMainForm::SetStatusText(const std::string& text)
{
    if (!PageControl1)
        return;
    SetWindowTextW(Control(IdLabelStatus), Widen(text).c_str());
}

void TVantrooMainForm::SetEditDeleteEnabled(bool enabled)
{
    if (!PageControl1)
        return;
    // A disabled button cannot keep the focus: the list takes it.
    HWND focus = GetFocus();
    if (!enabled && (focus == Control(IdButtonDelete) || focus == Control(IdButtonEdit)))
        SetFocus(FList->Handle());
    EnableWindow(Control(IdButtonDelete), enabled);
    EnableWindow(Control(IdButtonEdit), enabled);
}

// ---- tray ------------------------------------------------------------------------

void TVantrooMainForm::AddTrayIcon()
{
    // hWnd and uID together name the icon to the shell; RemoveTrayIcon must give the same pair.
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = FWindow;
    icon.uID = kTrayIconId;
    icon.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    icon.uCallbackMessage = kTrayMessage;
    icon.hIcon = Icon(GetSystemMetrics(SM_CXSMICON));
    // Cuts the name to the size of szTip and always ends it with a zero.
    lstrcpynW(icon.szTip, kProductName, ARRAYSIZE(icon.szTip));
    // An icon the shell still holds (it may re-dock icons itself) is updated.
    FTrayAdded = Shell_NotifyIconW(NIM_ADD, &icon) || Shell_NotifyIconW(NIM_MODIFY, &icon);
}

void TVantrooMainForm::RemoveTrayIcon()
{
    // Makes a second call harmless: EndApplication or WM_ENDSESSION may have removed the icon
    // before the destructor runs.
    if (!FTrayAdded)
        return;
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = FWindow;
    icon.uID = kTrayIconId;
    Shell_NotifyIconW(NIM_DELETE, &icon);
    FTrayAdded = false;
}

void TVantrooMainForm::RzTrayIcon1LButtonDown()
{
    FController.RzTrayIcon1LButtonDown();
}

// GetLastActivePopup gives the window itself when it has no popup open. When a dialog has disabled
// the main window, the dialog is brought forward.
void TVantrooMainForm::BringLastActiveForward()
{
    HWND last = GetLastActivePopup(FWindow);
    if (last && IsWindowVisible(last) && IsWindowEnabled(last))
        SetForegroundWindow(last);
}

// Builds the menu and keeps the captions in FTrayFolders in the same order, so an id can be turned
// back into its folder. An entry with id 0 becomes a separator. The caller destroys the menu.
HMENU TVantrooMainForm::PopupMenuTrayPopup()
{
    const std::vector<TrayFolderItem> folders = FController.TrayFolderItems();
    FTrayFolders.clear();
    for (const TrayFolderItem& item : folders)
        FTrayFolders.push_back(item.Caption);
    HMENU menu = CreatePopupMenu();
    for (const TrayMenuEntry& entry : TrayMenuEntries(folders)) {
        if (entry.Id == 0)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(menu, MF_STRING, entry.Id, entry.Text.c_str());
    }
    return menu;
}

void TVantrooMainForm::OpenTrayMenu()
{
    POINT at = {};
    GetCursorPos(&at);
    // Without this the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(FWindow);
    HMENU menu = PopupMenuTrayPopup();
    // With TPM_RETURNCMD the chosen id is returned, or 0 when the menu is dismissed, and with
    // TPM_NONOTIFY the window gets no messages about it. That is why no menu entry may use the id
    // 0.
    const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0,
                                            FWindow, nullptr));
    DestroyMenu(menu);
    // The empty message makes the window's queue turn once after the menu, a known need of tray
    // menus: without it the next menu may close as soon as it opens.
    PostMessageW(FWindow, WM_NULL, 0, 0);
    // The command runs after the menu is gone, so a window it opens does not compete with it.
    if (chosen)
        TrayMenuCommand(chosen);
}

void TVantrooMainForm::TrayMenuCommand(unsigned id)
{
    switch (id) {
    case ConfigureShortcuts1: FController.ConfigureShortcuts1Click(); return;
    case ConfigureOptions1: FController.ConfigureOptions1Click(); return;
    case About1: FController.About1Click(); return;
    case Help1: FController.Help1Click(); return;
    case DisableandExit1: FController.DisableandExit1Click(); return;
    }
    // A folder item opens its caption, the path as it was when the menu opened.
    if (id >= FirstFolderItem && id - FirstFolderItem < FTrayFolders.size()) {
        // A copy, so the path stays valid even if the menu is opened again and FTrayFolders
        // refilled during the call.
        const std::string path = FTrayFolders[id - FirstFolderItem];
        FController.OpenFolder(path);
    }
}

}  // namespace vantroo::win32

namespace vantroo {

namespace {

// Owns the form and the dialog and joins them to the controller, which must outlive this object
// since only a reference is kept.
class Win32MainWindow : public IMainWindow {
public:
    Win32MainWindow(MainController& controller, Win32WindowHooks hooks)
        : FController(controller), FForm(controller, std::move(hooks)), FDialog(FForm.Handle())
    {
        // Done in the body, when both views are fully built.
        controller.AttachViews(&FForm, &FDialog);
    }
    // The views are detached before either goes; the members are destroyed only after this body
    // has run.
    ~Win32MainWindow() override { FController.AttachViews(nullptr, nullptr); }
    void FormCreate() override { FForm.FormCreate(); }
    void ShowAtStart(bool showMainWindow) override { FForm.ShowAtStart(showMainWindow); }
    void OnClosed(std::function<void()> handler) override { FForm.SetOnClosed(std::move(handler)); }

private:
    MainController& FController;
    // The order of these two counts: the dialog is built with the form's window handle, so the
    // form must come first, and on destruction the dialog goes before the window it was given.
    win32::TVantrooMainForm FForm;
    win32::TDlgNewShortcut FDialog;
};

}  // namespace

std::unique_ptr<IMainWindow> CreateWin32MainWindow(MainController& controller, const IKeyLabels* /*labels*/,
                                                   Win32WindowHooks hooks)
{
    // The hot-key control names keys itself, from the keyboard layout.
    return std::make_unique<Win32MainWindow>(controller, std::move(hooks));
}

}  // namespace vantroo
