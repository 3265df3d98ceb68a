#pragma once
// The main window's and the tray icon's life: what shows at start, a tray
// that comes late or starts anew, hiding, showing and the pages.

#include "core/Views.h"

namespace vantroo {

// The page the main window shows until the user or the tray menu picks another.
inline constexpr MainPage kFirstPage = MainPage::About;

class WindowPresence {
public:
    // trayGraceMs: started for the tray while no tray holds the icon, the
    // window is shown after this many milliseconds unless a tray has come
    // (at login the panel may start after Vantroo). 0: it stays hidden,
    // where the platform has another way to bring it up.
    explicit WindowPresence(int trayGraceMs) : FTrayGraceMs(trayGraceMs) {}

    void Attach(IMainWindowView* form) { FForm = form; }
    IMainWindowView* Form() const { return FForm; }

    // Once loading has ended: the tray icon, then the window or the tray
    // alone, with the grace for a tray that comes late.
    void ShowAtStart(bool showMainWindow);
    void TrayGraceEnded();
    // The tray came back without Vantroo's icon: it goes in again while
    // Vantroo runs (ended: Vantroo is ending, and it does not).
    void TrayRestarted(bool ended);
    // Another start asks for the window. With a tray icon to point at, the
    // other start points at it instead (false); else the window is shown.
    bool ShowForAnotherStart();
    // Tray: hidden, or minimised while no tray could bring it back.
    void HideToTray();
    void ShowFromTray();
    void ShowOnPage(MainPage page);
    // The keyboard's page switch, round the tabs.
    void CyclePage(bool backwards);
    // A notice that needs no answer and must never hold up an unattended
    // start: a tray notification where the tray shows them; false where it
    // cannot (the caller then puts it in the window's status line).
    bool Notify(const std::string& text);
    void RemoveTrayIcon();

private:
    int FTrayGraceMs;
    IMainWindowView* FForm = nullptr;
    bool FTrayIconWanted = false;  // from the start until the end
};

}  // namespace vantroo
