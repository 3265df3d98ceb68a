#pragma once
// The running copy's answers to the control requests of Vantroo's own
// commands (see RequestServer.h): "show" from a second start, "hotkey CODE"
// from the command of a desktop's shortcut.

#include <cstdint>
#include <functional>
#include <string>

#include "hotkeys/HotKeyRegistrar.h"
#include "platform/linux/RequestServer.h"

namespace vantroo {

struct ControlRequestActions {
    // Shows the main window; false when it is not to be shown (with a tray
    // icon, the second copy points at the icon instead).
    std::function<bool()> ShowWindow;
    // What a press of the binding that holds code calls; empty when no
    // binding of the desktop's shortcuts holds it.
    std::function<IHotKeyRegistrar::PressHandler(std::uint16_t code)> PressOf;
};

// Answers request through reply: 0 when done, kControlRefused when the
// window is not shown or no binding holds the code, kControlUnknown for any
// other request.
void AnswerControlRequest(const std::string& request, const RequestServer::ControlReply& reply,
                          const ControlRequestActions& actions);

}  // namespace vantroo
