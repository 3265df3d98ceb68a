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
        const std::optional<std::string> answer =
            actions.RunShortcutCommand ? actions.RunShortcutCommand(*command) : std::nullopt;
        reply(answer ? 0 : kControlUnknown, answer.value_or(""));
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
