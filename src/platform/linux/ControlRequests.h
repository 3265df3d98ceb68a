#pragma once
// The running copy's answers to the control requests of Vantroo's own
// commands (see RequestServer.h): "show" from a second start, "hotkey CODE"
// from the command of a desktop's shortcut, "command BLOCK" from the command
// line's shortcut commands.

#include <cstdint>
#include <functional>
#include <optional>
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
    std::function<std::function<void()>(std::uint16_t code)> PressOf;
    // The answer block to a shortcut command's block; nullopt while no
    // commands are taken.
    std::function<std::optional<std::string>(const std::string& command)> RunShortcutCommand;
};

// Answers request through reply: 0 when done (for a shortcut command,
// followed by its answer block), kControlRefused when the window is not
// shown or no binding holds the code, kControlUnknown for any other request
// and for a shortcut command while none are taken.
void AnswerControlRequest(const std::string& request, const RequestServer::ControlReply& reply,
                          const ControlRequestActions& actions);

}  // namespace vantroo
