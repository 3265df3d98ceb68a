#include "ui/win32/TrayIcon.h"

#include <shellapi.h>

#include <utility>

#include "ui/win32/Layout.h"

namespace vantroo::win32 {

namespace {

constexpr UINT kIconId = 1;

}  // namespace

TrayIcon::TrayIcon(HWND owner, std::wstring tooltip) : FOwner(owner), FTooltip(std::move(tooltip))
{
    FTaskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    // An elevated Vantroo must let the taskbar's message through.
    AllowMessage(FOwner, FTaskbarCreated);
}

TrayIcon::~TrayIcon()
{
    Remove();
}

bool TrayIcon::Add()
{
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = FOwner;
    icon.uID = kIconId;
    icon.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    icon.uCallbackMessage = kMessage;
    icon.hIcon = ApplicationIcon(GetSystemMetrics(SM_CXSMICON));
    lstrcpynW(icon.szTip, FTooltip.c_str(), ARRAYSIZE(icon.szTip));
    // An icon the shell still holds (it may re-dock icons itself) is updated.
    FAdded = Shell_NotifyIconW(NIM_ADD, &icon) || Shell_NotifyIconW(NIM_MODIFY, &icon);
    return FAdded;
}

void TrayIcon::Remove()
{
    if (!FAdded)
        return;
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = FOwner;
    icon.uID = kIconId;
    Shell_NotifyIconW(NIM_DELETE, &icon);
    FAdded = false;
}

bool TrayIcon::ShowBalloon(const std::wstring& title, const std::wstring& text)
{
    if (!FAdded)
        return false;
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = FOwner;
    icon.uID = kIconId;
    icon.uFlags = NIF_INFO;
    icon.dwInfoFlags = NIIF_WARNING;
    lstrcpynW(icon.szInfoTitle, title.c_str(), ARRAYSIZE(icon.szInfoTitle));
    lstrcpynW(icon.szInfo, text.c_str(), ARRAYSIZE(icon.szInfo));
    return Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE;
}

unsigned TrayIcon::TrackMenu(HMENU menu)
{
    POINT at = {};
    GetCursorPos(&at);
    // Without this the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(FOwner);
    const UINT chosen =
        UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, FOwner, nullptr));
    PostMessageW(FOwner, WM_NULL, 0, 0);
    return chosen;
}

}  // namespace vantroo::win32
