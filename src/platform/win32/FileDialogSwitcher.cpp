#include "platform/win32/FileDialogSwitcher.h"

#include <string>
#include <vector>

#include "platform/win32/Text.h"

namespace vantroo {

namespace {

// The common dialogs' control ids (dlgs.h).
constexpr int kEdt1 = 0x480;   // the name box: old style, and Wine's IFileDialog
constexpr int kCmb13 = 0x47C;  // the name box's ComboBoxEx32: Explorer style, Vista's dialogs
constexpr int kLst2 = 0x461;   // the old style's list of folders
constexpr int kCmb1 = 0x470;   // the box of file types

// Every message to the other program waits this long at most: a hung or
// busy program, or one whose message box is up, does not hold Vantroo.
constexpr UINT kTimeoutMs = 1000;

// The window last in front that is neither Vantroo's nor the taskbar's: a
// click on the tray icon puts the taskbar in front before the menu opens.
HWND gLastForeign = nullptr;

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

bool Foreign(HWND window)
{
    if (!window)
        return false;
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId())
        return false;
    const std::wstring name = ClassOf(window);
    return name != L"Shell_TrayWnd" && name != L"NotifyIconOverflowWindow" && name != L"Shell_SecondaryTrayWnd";
}

BOOL CALLBACK Visit(HWND window, LPARAM visitor)
{
    return (*reinterpret_cast<std::vector<HWND>*>(visitor)).push_back(window), TRUE;
}

std::vector<HWND> Descendants(HWND window)
{
    std::vector<HWND> all;
    ::EnumChildWindows(window, Visit, reinterpret_cast<LPARAM>(&all));
    return all;
}

bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result = nullptr)
{
    DWORD_PTR answer = 0;
    const bool sent = ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                            kTimeoutMs, &answer) != 0;
    if (result)
        *result = answer;
    return sent;
}

bool TextOf(HWND box, std::wstring* text)
{
    DWORD_PTR length = 0;
    if (!Send(box, WM_GETTEXTLENGTH, 0, 0, &length))
        return false;
    std::vector<wchar_t> buffer(std::size_t(length) + 2, L'\0');
    DWORD_PTR copied = 0;
    if (!Send(box, WM_GETTEXT, WPARAM(buffer.size()), reinterpret_cast<LPARAM>(buffer.data()), &copied))
        return false;
    text->assign(buffer.data(), std::size_t(copied));
    return true;
}

bool SetText(HWND box, const std::wstring& text)
{
    DWORD_PTR done = 0;
    return Send(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), &done) && done;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

Win32FileDialogSwitcher::Win32FileDialogSwitcher()
{
    gLastForeign = Foreign(::GetForegroundWindow()) ? ::GetForegroundWindow() : nullptr;
    // Told on this thread's message loop, outside the other programs.
    FHook = ::SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, ForegroundChanged, 0, 0,
                              WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
}

Win32FileDialogSwitcher::~Win32FileDialogSwitcher()
{
    if (FHook)
        ::UnhookWinEvent(FHook);
}

void CALLBACK Win32FileDialogSwitcher::ForegroundChanged(HWINEVENTHOOK, DWORD, HWND window, LONG, LONG, DWORD, DWORD)
{
    if (Foreign(window))
        gLastForeign = window;
}

HWND Win32FileDialogSwitcher::FocusedForeignWindow() const
{
    HWND front = ::GetForegroundWindow();
    if (Foreign(front))
        return front;
    // The taskbar in front: the tray icon was clicked. Vantroo's own window
    // in front: no other program's dialog has the focus.
    return front && ClassOf(front).find(L"Tray") != std::wstring::npos && ::IsWindow(gLastForeign) ? gLastForeign
                                                                                                 : nullptr;
}

bool Win32FileDialogSwitcher::FindParts(HWND window, Parts* parts)
{
    // The dialog itself, or the dialog a focused child belongs to.
    HWND dialog = window ? ::GetAncestor(window, GA_ROOT) : nullptr;
    if (!dialog || ClassOf(dialog) != L"#32770" || !::IsWindowVisible(dialog) || !::IsWindowEnabled(dialog))
        return false;
    HWND ok = ::GetDlgItem(dialog, IDOK);
    if (!ok || ClassOf(ok) != L"Button" || !::IsWindowVisible(ok))
        return false;
    HWND explorerBox = nullptr, plainBox = nullptr;
    bool shellView = false, folderList = false, fileTypes = false;
    for (HWND child : Descendants(dialog)) {
        const std::wstring name = ClassOf(child);
        const int id = ::GetDlgCtrlID(child);
        if (name == L"SHELLDLL_DefView")
            shellView = true;
        else if (name == L"ListBox" && id == kLst2)
            folderList = true;
        else if (name == L"ComboBox" && id == kCmb1 && ::IsWindowVisible(child))
            fileTypes = true;
        else if (name == L"Edit" && ::IsWindowVisible(child)) {
            HWND parent = ::GetParent(child);
            if (parent && ::GetDlgCtrlID(parent) == kCmb13)
                explorerBox = explorerBox ? explorerBox : child;
            else if (id == kEdt1)
                plainBox = plainBox ? plainBox : child;
        }
    }
    // Class #32770 alone is no proof: every message box has it. A file
    // dialog has a name box, OK, and the shell's view of a folder (the
    // old style: its list of folders). One that chooses folders
    // (FOS_PICKFOLDERS) looks the same from outside, and would take the
    // folder for its answer: it never has file types, which the dialogs
    // with the shell's view are asked to show here.
    HWND nameBox = explorerBox ? explorerBox : plainBox;
    const bool oldStyle = folderList && nameBox == plainBox && !shellView;
    if (!nameBox || !(oldStyle || (shellView && fileTypes)))
        return false;
    *parts = Parts{dialog, nameBox, ok};
    return true;
}

bool Win32FileDialogSwitcher::TakeTo(const Parts& parts, const std::string& folder)
{
    const std::wstring path = Widen(folder);
    std::wstring typed;
    // A program above Vantroo's rights refuses these (UIPI): left alone.
    if (!TextOf(parts.NameBox, &typed) || !SetText(parts.NameBox, path))
        return false;
    // Checked once more just before OK: a Save dialog would take a vanished
    // folder's path for a file's.
    if (!IsFolder(path) || !Send(parts.Dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(parts.Ok))) {
        SetText(parts.NameBox, typed);
        return false;
    }
    // OK has gone to the folder by the time its message returns.
    SetText(parts.NameBox, typed);
    return true;
}

bool Win32FileDialogSwitcher::TakeFocusedDialogTo(const std::string& folder)
{
    Parts parts;
    return FindParts(FocusedForeignWindow(), &parts) && TakeTo(parts, folder);
}

void Win32FileDialogSwitcher::RememberFocusedDialog()
{
    FRemembered = FocusedForeignWindow();
}

bool Win32FileDialogSwitcher::TakeRememberedDialogTo(const std::string& folder)
{
    Parts parts;
    return ::IsWindow(FRemembered) && FindParts(FRemembered, &parts) && TakeTo(parts, folder);
}

}  // namespace vantroo
