#include "platform/linux/ControlRequests.h"

#include <optional>

namespace vantroo {

void AnswerControlRequest(const std::string& request, const RequestServer::ControlReply& reply,
                          const ControlRequestActions& actions)
{
    if (request == kShowRequest) {
        reply(actions.ShowWindow && actions.ShowWindow() ? 0 : kControlRefused);
        return;
    }
    if (const std::optional<std::string> command = ShortcutCommandOfRequest(request)) {
        const bool taken = actions.RunShortcutCommand &&
                           actions.RunShortcutCommand(*command, [reply](const std::string& answer) { reply(0, answer); });
        if (!taken)
            reply(kControlUnknown);
        return;
    }
    const std::optional<std::uint16_t> code = HotKeyRequestCode(request);
    if (!code) {
        reply(kControlUnknown);
        return;
    }
    const std::function<void()> press = actions.PressOf ? actions.PressOf(*code) : nullptr;
    // Answered first: the press may open a modal box, which the desktop's
    // command must not wait for.
    reply(press ? 0 : kControlRefused);
    if (press)
        press();
}

}  // namespace vantroo
