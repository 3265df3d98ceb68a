#pragma once
// The application's message boxes as Qt dialogs.

#include <string>

#include "core/Views.h"

namespace vantroo {

class QtMessageUi : public IMessageUi {
public:
    // Caption "Vantroo", no icon, OK (Enter and Esc both press it), centred
    // on the screen.
    void ShowMessage(const std::string& text) override;
    // Owned by the active window, Yes preselected, no icon.
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    // Caption "Vantroo", stop icon, OK, centred on the screen.
    void ShowError(const std::string& message) override;
};

// What a second copy shows before it ends: always on top, no window of
// Vantroo needed.
void ShowAlreadyActiveBox();

}  // namespace vantroo
