#include "ui/win32/ShortcutDialog.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include "core/KeyField.h"
#include "ui/win32/AccessibleNames.h"
#include "ui/win32/Win32Views.h"

namespace vantroo::win32 {

namespace {

// Keys the hot-key control names correctly only with HOTKEYF_EXT: without
// it, Home would show as the keypad's "Num 7".
bool IsExtendedKey(BYTE vk)
{
    switch (vk) {
    case VK_CANCEL: case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_UP:
    case VK_RIGHT: case VK_DOWN: case VK_SNAPSHOT: case VK_INSERT: case VK_DELETE: case VK_LWIN:
    case VK_RWIN: case VK_APPS: case VK_DIVIDE: case VK_NUMLOCK:
        return true;
    default:
        return vk >= VK_BROWSER_BACK && vk <= VK_LAUNCH_APP2;
    }
}

// The dialog places its own controls for each DPI: the system must not
// scale them again (Windows 10 1703 and later would, for dialogs).
void KeepSystemFromScaling(HWND dialog)
{
    using Behavior = BOOL(WINAPI*)(HWND, int, int);
    static const auto setBehavior = reinterpret_cast<Behavior>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior")));
    constexpr int kDisableAll = 1;  // DDC_DISABLE_ALL
    if (setBehavior)
        setBehavior(dialog, kDisableAll, kDisableAll);
}

std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& title)
{
    // The shell's browser wants COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    wchar_t buffer[MAX_PATH + 1] = {};
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.pszDisplayName = buffer;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    std::optional<std::wstring> chosen;
    if (PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info)) {
        if (SHGetPathFromIDListW(item, buffer))
            chosen = std::wstring(buffer);
        CoTaskMemFree(item);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return chosen;
}

}  // namespace

ShortcutCode ShortCutFromHotKeyValue(WORD value)
{
    const BYTE vk = LOBYTE(value);
    const BYTE flags = HIBYTE(value);
    if (vk == 0)
        return 0;
    ShortcutCode code = vk;
    if (flags & HOTKEYF_SHIFT)
        code |= kCodeShift;
    if (flags & HOTKEYF_CONTROL)
        code |= kCodeCtrl;
    if (flags & HOTKEYF_ALT)
        code |= kCodeAlt;
    return code;
}

WORD HotKeyValueFromShortCut(ShortcutCode code)
{
    const BYTE vk = BYTE(code & 0xFF);
    if (code == 0)
        return 0;
    BYTE flags = 0;
    if (code & kCodeShift)
        flags |= HOTKEYF_SHIFT;
    if (code & kCodeCtrl)
        flags |= HOTKEYF_CONTROL;
    if (code & kCodeAlt)
        flags |= HOTKEYF_ALT;
    if (IsExtendedKey(vk))
        flags |= HOTKEYF_EXT;
    return MAKEWORD(vk, flags);
}

ShortcutDialog::ShortcutDialog(HWND mainWindow) : FMainWindow(mainWindow), FChooseFolder(BrowseForFolder) {}

void ShortcutDialog::SetCaption(const std::string& caption)
{
    FCaption = Widen(caption);
    if (FWindow)
        SetWindowTextW(FWindow, FCaption.c_str());
}

void ShortcutDialog::SetFolder(const std::string& folder)
{
    FFolderText = Widen(folder);
    if (FWindow)
        SetWindowTextW(FolderEdit, FFolderText.c_str());
}

std::string ShortcutDialog::Folder() const
{
    return Narrow(FWindow ? WindowText(FolderEdit) : FFolderText);
}

void ShortcutDialog::SetKey(ShortcutCode key)
{
    FKey = key;
    if (FWindow)
        SendMessageW(KeyField, HKM_SETHOTKEY, HotKeyValueFromShortCut(key), 0);
}

ShortcutCode ShortcutDialog::Key() const
{
    if (FWindow)
        return ShortCutFromHotKeyValue(WORD(SendMessageW(KeyField, HKM_GETHOTKEY, 0, 0)));
    return FKey;
}

void ShortcutDialog::SetInitialFocus(Focus focus)
{
    FInitialFocus = focus;
}

bool ShortcutDialog::Execute()
{
    if (FWindow)
        return false;
    InitCommonControlClasses();  // the hot-key field
    // An empty template: the controls are placed in pixels for the DPI.
    struct alignas(4) {
        DLGTEMPLATE Header;
        WORD Menu, Class, Title;
    } dialog = {};
    dialog.Header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog.Header.dwExtendedStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    // The result is ours: a dialog ended by the application quitting would
    // report whatever the system makes of it.
    FResult = IDCANCEL;
    DialogBoxIndirectParamW(ResourceModule(), &dialog.Header, FMainWindow, DialogProc, reinterpret_cast<LPARAM>(this));
    FWindow = nullptr;
    return FResult == IDOK;
}

INT_PTR CALLBACK ShortcutDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<ShortcutDialog*>(lParam)->FWindow = window;
    }
    auto* self = reinterpret_cast<ShortcutDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    return self ? self->HandleMessage(message, wParam, lParam) : FALSE;
}

void ShortcutDialog::CreateControls()
{
    using K = Layout::FontKind;
    HWND label1 = CreateChild(FWindow, WC_STATICW, Widen(kFolderLabelCaption), SS_LEFT | SS_NOPREFIX, -1);
    FolderEdit = CreateChild(FWindow, WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL, IdFolderEdit, WS_EX_CLIENTEDGE);
    BrowseButton = CreateChild(FWindow, WC_BUTTONW, Widen(kBrowseButtonCaption), WS_TABSTOP | BS_PUSHBUTTON, IdBrowseButton);
    HWND label2 = CreateChild(FWindow, WC_STATICW, Widen(kKeyLabelCaption), SS_LEFT | SS_NOPREFIX, -1);
    KeyField = CreateChild(FWindow, HOTKEY_CLASSW, L"", WS_TABSTOP, IdKeyField, WS_EX_CLIENTEDGE);
    HWND ok = CreateChild(FWindow, WC_BUTTONW, Widen(kOkButtonCaption), WS_TABSTOP | BS_PUSHBUTTON, IdOkButton);
    HWND cancel = CreateChild(FWindow, WC_BUTTONW, Widen(kCancelButtonCaption), WS_TABSTOP | BS_PUSHBUTTON, IdCancelButton);
    // Each label stands just before its field, which screen readers name by
    // it; the browse button's caption alone would be read as "...".
    SetAccessibleName(BrowseButton, Widen(kBrowseButtonName));
    // The control adds to a key pressed alone what the field's rule adds.
    // Shift alone is left to ApplyTypingRule: some hot-key controls replace
    // Shift where Windows' adds to it.
    const BYTE added = HIBYTE(HotKeyValueFromShortCut(TypedShortCut('A', ModifierKeys{}))) & ~HOTKEYF_EXT;
    SendMessageW(KeyField, HKM_SETRULES, HKCOMB_NONE, MAKELPARAM(added, 0));

    FLayout.Clear();
    FLayout.Add(label1, 8, 8, 34, 13, K::Normal, true);
    FLayout.Add(FolderEdit, 8, 24, 361, 21);
    FLayout.Add(BrowseButton, 376, 24, 19, 21);
    FLayout.Add(label2, 8, 56, 39, 13, K::Normal, true);
    FLayout.Add(KeyField, 8, 72, 209, 19);
    FLayout.Add(ok, 240, 72, 75, 25);
    FLayout.Add(cancel, 320, 72, 75, 25);

    FTooltips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                0, 0, 0, 0, FWindow, nullptr, ResourceModule(), nullptr);
    const std::pair<HWND, const char*> tips[] = {
        {FolderEdit, kFolderEditTip},
        {BrowseButton, kBrowseButtonTip},
        {KeyField, kKeyFieldTip},
    };
    for (const auto& [control, tip] : tips) {
        std::wstring text = Widen(tip);
        TOOLINFOW tool = {};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = FWindow;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = text.data();
        SendMessageW(FTooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void ShortcutDialog::Place()
{
    const int dpi = DpiOf(FWindow);
    FLayout.Apply(dpi);
    SendMessageW(FTooltips, TTM_SETMAXTIPWIDTH, 0, Scale(320, dpi));
    const SIZE outer = OuterSizeFor(FWindow, 402, 103, dpi);
    POINT at;
    if (FPosition) {
        at = *FPosition;
    } else {
        // The first showing: centred over the main window, shown or not.
        RECT main = {};
        GetWindowRect(FMainWindow, &main);
        at = POINT{(main.left + main.right - outer.cx) / 2, (main.top + main.bottom - outer.cy) / 2};
    }
    SetWindowPos(FWindow, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShortcutDialog::ReadFields()
{
    FFolderText = WindowText(FolderEdit);
    FKey = ShortCutFromHotKeyValue(WORD(SendMessageW(KeyField, HKM_GETHOTKEY, 0, 0)));
    RECT rect = {};
    GetWindowRect(FWindow, &rect);
    FPosition = POINT{rect.left, rect.top};
}

void ShortcutDialog::Close(INT_PTR result)
{
    FResult = result;
    EndDialog(FWindow, result);
}

INT_PTR ShortcutDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        KeepSystemFromScaling(FWindow);
        CreateControls();
        SetWindowTextW(FWindow, FCaption.c_str());
        SetWindowTextW(FolderEdit, FFolderText.c_str());
        SendMessageW(KeyField, HKM_SETHOTKEY, HotKeyValueFromShortCut(FKey), 0);
        Place();
        SetForegroundWindow(FWindow);
        SetFocus(FInitialFocus == Focus::Key ? KeyField : FolderEdit);
        return FALSE;  // the focus is set
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IdOkButton:
            Close(IDOK);
            return TRUE;
        case IdCancelButton:
            Close(IDCANCEL);
            return TRUE;
        case IdBrowseButton:
            ChooseFolder();
            return TRUE;
        case IdKeyField:
            if (HIWORD(wParam) == EN_CHANGE) {
                ApplyTypingRule();
                // A screen reader reads the new combination at once.
                NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, KeyField, OBJID_CLIENT, CHILDID_SELF);
            }
            return TRUE;
        case IDOK:
        case IDCANCEL:
            // Enter and Escape: neither button is the default or the cancel one.
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        Close(IDCANCEL);
        return TRUE;
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        FLayout.Apply(HIWORD(wParam));
        SetWindowPos(FWindow, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_DESTROY:
        // Also when the dialog ends because the application quits.
        ReadFields();
        return FALSE;
    }
    return FALSE;
}

void ShortcutDialog::ApplyTypingRule()
{
    const WORD value = WORD(SendMessageW(KeyField, HKM_GETHOTKEY, 0, 0));
    const ShortcutCode typed = ShortCutFromHotKeyValue(value);
    const ShortcutCode ruled = TypedShortCut(typed);
    if (ruled == typed)
        return;
    // The control's own extended-key flag stays as it set it.
    const BYTE flags = BYTE((HIBYTE(HotKeyValueFromShortCut(ruled)) & ~HOTKEYF_EXT) | (HIBYTE(value) & HOTKEYF_EXT));
    SendMessageW(KeyField, HKM_SETHOTKEY, MAKEWORD(LOBYTE(value), flags), 0);
}

void ShortcutDialog::ChooseFolder()
{
    if (!FChooseFolder)
        return;
    if (const std::optional<std::wstring> folder = FChooseFolder(FWindow, Widen(kBrowseTitle)))
        SetWindowTextW(FolderEdit, folder->c_str());
}

}  // namespace vantroo::win32
