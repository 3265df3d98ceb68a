#include "core/SessionEnd.h"

namespace vantroo {

bool SessionEnd::Close()
{
    if (FFinished)
        return true;
    if (!SaveAndRelease())
        return false;
    FSteps.EndApplication();
    return true;
}

bool SessionEnd::SaveAndRelease()
{
    if (FFinished)
        return true;
    const std::string error = FSteps.Save();
    if (!error.empty()) {
        FSteps.ShowError(error);
        return false;
    }
    FFinished = true;
    FSteps.EndCommands();
    FSteps.ReleaseKeys();
    return true;
}

std::string SessionEnd::EndOfSession()
{
    if (FFinished)
        return {};
    FFinished = true;
    // First, as the system may end Vantroo any moment now: an icon left
    // behind would stay in the tray until the mouse passes over it.
    FSteps.RemoveTrayIcon();
    FSteps.EndCommands();
    return FSteps.Save();
}

}  // namespace vantroo
