#pragma once
// Vantroo's end: the close path of every normal end (save, then give the
// keys up) and the end of the desktop session (save without any dialog).
// Once either has run, nothing is saved again.

#include <functional>
#include <string>

namespace vantroo {

class SessionEnd {
public:
    struct Steps {
        std::function<std::string()> Save;          // "" on success, else the error
        std::function<void(const std::string&)> ShowError;
        std::function<void()> EndCommands;          // no command starts or goes on
        std::function<void()> ReleaseKeys;
        std::function<void()> RemoveTrayIcon;
        std::function<void()> EndApplication;       // the window goes and the application ends
    };
    explicit SessionEnd(Steps steps) : FSteps(std::move(steps)) {}

    // Exit, the tray menu's exit, a close request from the system: the save
    // and release, then the application ends. False when the save failed:
    // Vantroo keeps running. True, doing nothing, once Vantroo has ended.
    bool Close();
    // Saves, then gives every key up. False (error shown, nothing given up)
    // when the save failed.
    bool SaveAndRelease();
    // The desktop session ends: no command goes on, and the settings are
    // saved without any dialog (the error is returned, "" on success).
    std::string EndOfSession();
    bool Finished() const { return FFinished; }

private:
    Steps FSteps;
    bool FFinished = false;
};

}  // namespace vantroo
