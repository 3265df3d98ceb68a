#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/ControlRequests.h"

using namespace vantroo;

namespace {

enum class Window { Shows, Refuses, Missing };

// What the answer did, in order.
std::vector<std::string> Answer(const std::string& request, Window window, bool held)
{
    std::vector<std::string> events;
    ControlRequestActions actions;
    if (window != Window::Missing)
        actions.ShowWindow = [&events, window] {
            events.push_back("show");
            return window == Window::Shows;
        };
    actions.PressOf = [&events, held](std::uint16_t code) -> std::function<void()> {
        events.push_back("press of " + std::to_string(code));
        if (!held)
            return nullptr;
        return [&events] { events.push_back("press"); };
    };
    AnswerControlRequest(request, [&events](int result) { events.push_back("reply " + std::to_string(result)); },
                         actions);
    return events;
}

}  // namespace

TEST(ControlRequests, EachRequestIsAnsweredOnceAndAPressOnlyAfterItsAnswer)
{
    using Events = std::vector<std::string>;
    const std::string refused = "reply " + std::to_string(kControlRefused);
    const std::string unknown = "reply " + std::to_string(kControlUnknown);
    const struct {
        std::string Request;
        Window Shown;
        bool Held;
        Events Expected;
    } cases[] = {
        {kShowRequest, Window::Shows, true, {"show", "reply 0"}},
        {kShowRequest, Window::Refuses, true, {"show", refused}},
        {kShowRequest, Window::Missing, true, {refused}},
        // The press may open a modal box: the desktop's command is answered first.
        {HotKeyRequest(49220), Window::Shows, true, {"press of 49220", "reply 0", "press"}},
        {HotKeyRequest(49220), Window::Shows, false, {"press of 49220", refused}},
        {"hotkey 0", Window::Shows, true, {unknown}},
        {"hotkey 49220 ", Window::Shows, true, {unknown}},
        {"Show", Window::Shows, true, {unknown}},
        {"", Window::Shows, true, {unknown}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(c.Request, c.Shown, c.Held), c.Expected) << "request \"" << c.Request << "\"";
}

TEST(ControlRequests, AShortcutCommandIsAnsweredWithItsBlockOrAsUnknownWhileNoneAreTaken)
{
    std::vector<std::string> replies;
    const RequestServer::ControlReply reply([&replies](int result, const std::string& text) {
        replies.push_back(std::to_string(result) + " " + text);
    });
    ControlRequestActions actions;
    AnswerControlRequest(ShortcutCommandRequest("4:list"), reply, actions);
    std::function<void(const std::string&)> later;
    actions.RunShortcutCommand = [&later](const std::string& block, std::function<void(const std::string&)> answer) {
        if (block == "4:list")
            answer("answer to " + block);
        else
            later = [answer, block](const std::string&) { answer("later answer to " + block); };
        return true;
    };
    AnswerControlRequest(ShortcutCommandRequest("4:list"), reply, actions);
    AnswerControlRequest("command", reply, actions);  // no block: no command
    // A command whose answer follows once the desktop has answered.
    AnswerControlRequest(ShortcutCommandRequest("3:add"), reply, actions);
    EXPECT_EQ(replies.size(), 3u);
    ASSERT_TRUE(later);
    later("");
    EXPECT_EQ(replies, (std::vector<std::string>{std::to_string(kControlUnknown) + " ", "0 answer to 4:list",
                                                 std::to_string(kControlUnknown) + " ", "0 later answer to 3:add"}));
}
