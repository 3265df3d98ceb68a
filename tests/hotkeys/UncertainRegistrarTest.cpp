// Grabs that may never fire (XWayland): a key the system took is told as
// not known to work; refusals and presses pass as they are.

#include <gtest/gtest.h>

#include <map>

#include "hotkeys/UncertainRegistrar.h"

using namespace vantroo;

namespace {

struct AnsweringRegistrar : IHotKeyRegistrar {
    void SetHandlers(PressHandler onPress, AnswerHandler onAnswer) override
    {
        Press = std::move(onPress);
        Answer = std::move(onAnswer);
    }
    void Request(const std::vector<BindingRequest>& set) override { Asked = set; }
    PressHandler Press;
    AnswerHandler Answer;
    std::vector<BindingRequest> Asked;
};

}  // namespace

TEST(UncertainRegistrar, BoundIsToldAsUnknownAndTheRestPassesAsItIs)
{
    auto inner = std::make_unique<AnsweringRegistrar>();
    AnsweringRegistrar* system = inner.get();
    UncertainRegistrar registrar(std::move(inner));
    std::map<const void*, BindingAnswer> answers;
    std::vector<const void*> presses;
    registrar.SetHandlers([&](const void* owner) { presses.push_back(owner); },
                          [&](const void* owner, const BindingAnswer& answer) { answers[owner] = answer; });
    const int a = 0, b = 0;
    registrar.Request({{&a, {kModControl | kModAlt, 'D'}, "/a"}, {&b, {kModControl | kModAlt, 'E'}, "/b"}});
    ASSERT_EQ(system->Asked.size(), 2u);
    system->Answer(&a, BindingAnswer::Bound());
    system->Answer(&b, BindingAnswer::Refused(HotKeyHolder::ActionOf("sxhkd", "")));
    EXPECT_EQ(answers[&a], BindingAnswer::Unknown());
    EXPECT_EQ(answers[&b], BindingAnswer::Refused(HotKeyHolder::ActionOf("sxhkd", "")));
    system->Press(&a);
    EXPECT_EQ(presses, std::vector<const void*>{&a});
}
