#include "core/WindowPresence.h"

namespace vantroo {

void WindowPresence::ShowAtStart(bool showMainWindow)
{
    if (!FForm)
        return;
    // Loading has ended: the icon goes into the tray, shown or not the window.
    FTrayIconWanted = true;
    FForm->ShowTrayIcon();
    if (showMainWindow)
        FForm->ShowMainWindow();
    else if (FTrayGraceMs > 0 && !FForm->TrayIconShown())
        FForm->StartTrayGrace(FTrayGraceMs);
}

void WindowPresence::TrayGraceEnded()
{
    if (FForm && !FForm->MainWindowVisible() && !FForm->TrayIconShown())
        FForm->ShowMainWindow();
}

void WindowPresence::TrayRestarted(bool ended)
{
    if (FForm && FTrayIconWanted && !ended)
        FForm->ShowTrayIcon();
}

bool WindowPresence::ShowForAnotherStart()
{
    if (!FForm || FForm->TrayIconShown())
        return false;
    FForm->ShowMainWindow();
    return true;
}

void WindowPresence::HideToTray()
{
    if (!FForm)
        return;
    // Without a tray a hidden window could not be brought back.
    if (FForm->TrayIconShown())
        FForm->HideMainWindow();
    else
        FForm->MinimizeMainWindow();
}

void WindowPresence::ShowFromTray()
{
    if (!FForm)
        return;
    FForm->ShowMainWindow();
    // The shortcut dialog, when open, is where the user was last.
    FForm->BringLastActiveForward();
}

void WindowPresence::ShowOnPage(MainPage page)
{
    if (!FForm)
        return;
    FForm->SetActivePage(page);
    FForm->ShowMainWindow();
}

void WindowPresence::CyclePage(bool backwards)
{
    if (!FForm)
        return;
    const int step = backwards ? kMainPageCount - 1 : 1;
    FForm->SetActivePage(MainPage((int(FForm->ActivePage()) + step) % kMainPageCount));
}

bool WindowPresence::Notify(const std::string& text)
{
    return FForm && FForm->TrayIconShown() && FForm->ShowTrayNotice(text);
}

void WindowPresence::RemoveTrayIcon()
{
    if (FForm)
        FForm->RemoveTrayIcon();
}

}  // namespace vantroo
