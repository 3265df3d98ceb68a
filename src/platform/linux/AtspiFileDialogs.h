#pragma once
// Another program's Open or Save dialog taken to a folder through the
// accessibility bus (AT-SPI over D-Bus): GTK 3's and GTK 4's file choosers
// and Qt's own file dialog. Nothing is typed: the dialog's name box is set
// through its EditableText, its own default button or action is invoked, and
// the name typed before is put back once the dialog shows the folder.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Services.h"
#include "platform/linux/FocusedWindowHint.h"

namespace vantroo {

class AtspiFileDialogSwitcher : public IFileDialogSwitcher {
public:
    using FocusedWindowSource = std::function<std::optional<FocusedWindowHint>()>;
    // focusedWindow: the window system's focused window (X11's active
    // window), or nullopt where it cannot tell. preferActiveState: a window
    // that says it is active on the accessibility bus is taken first, as on
    // Wayland, where the X server knows only XWayland's windows.
    AtspiFileDialogSwitcher(FocusedWindowSource focusedWindow, bool preferActiveState);
    ~AtspiFileDialogSwitcher() override;

    bool TakeFocusedDialogTo(const std::string& folder) override;
    void RememberFocusedDialog() override;
    bool TakeRememberedDialogTo(const std::string& folder) override;

    struct Impl;

private:
    std::unique_ptr<Impl> FImpl;
};

}  // namespace vantroo
