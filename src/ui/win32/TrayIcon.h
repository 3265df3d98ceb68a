#pragma once
// A window's icon in the notification area: put in, taken out, and its menu
// opened at the mouse. The window hands it the icon's messages.

#include <windows.h>

#include <string>

namespace vantroo::win32 {

class TrayIcon {
public:
    // The icon's mouse messages to its window: LOWORD(lParam) is the mouse
    // message (WM_LBUTTONDOWN, WM_RBUTTONUP...).
    static constexpr UINT kMessage = WM_APP + 1;

    // owner receives kMessage, and the taskbar's "TaskbarCreated".
    TrayIcon(HWND owner, std::wstring tooltip);
    ~TrayIcon();  // takes the icon out
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // True when the shell holds the icon now.
    bool Add();
    void Remove();
    bool Added() const { return FAdded; }
    // The taskbar started anew, without the icons it held.
    bool IsTaskbarCreated(UINT message) const { return FTaskbarCreated != 0 && message == FTaskbarCreated; }
    // Opens menu at the mouse until the user chooses or clicks elsewhere;
    // the chosen item's id, 0 for none.
    unsigned TrackMenu(HMENU menu);
    // The notification area's balloon over the icon, with the warning
    // icon; false while the shell holds no icon of Vantroo's.
    bool ShowBalloon(const std::wstring& title, const std::wstring& text);

private:
    HWND FOwner;
    std::wstring FTooltip;
    UINT FTaskbarCreated = 0;
    bool FAdded = false;
};

}  // namespace vantroo::win32
