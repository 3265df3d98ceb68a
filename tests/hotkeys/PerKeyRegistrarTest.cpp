// The set-and-answer contract over a system that binds one key at a time:
// what is bound and released, in which order, and which answers reach the
// handler once the event loop runs.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hotkeys/PerKeyRegistrar.h"

namespace vantroo {
namespace {

// Owners and keys are letters: owner 'A' is the address of Owners[0], key
// 'D' is Ctrl+D.
const char Owners[] = "ABC";
const void* OwnerOf(char name) { return &Owners[name - 'A']; }
char NameOf(const void* owner) { return char('A' + (static_cast<const char*>(owner) - Owners)); }

// A system that refuses a key held by anyone else (FHeldElsewhere) and logs
// every call; posted calls wait until the test runs them.
class FakeSystem final : public PerKeyRegistrar {
public:
    explicit FakeSystem(std::vector<std::function<void()>>* queue)
        : PerKeyRegistrar([queue](std::function<void()> call) { queue->push_back(std::move(call)); })
    {
    }
    std::string Log;
    std::string HeldElsewhere;  // keys another program holds
    using PerKeyRegistrar::AnswerLater;

private:
    BindingAnswer BindOne(const BindingRequest& request) override
    {
        const char key = char(request.Combination.Vk);
        Log += std::string("bind ") + NameOf(request.Owner) + "=" + key + "; ";
        for (const auto& [owner, held] : FHeld)
            if (held == key)
                return BindingAnswer::Refused();  // the system's own check: a fault if reached
        if (HeldElsewhere.find(key) != std::string::npos)
            return BindingAnswer::Refused();
        FHeld[request.Owner] = key;
        return BindingAnswer::Bound();
    }
    void ReleaseOne(const void* owner) override
    {
        Log += std::string("release ") + NameOf(owner) + "; ";
        FHeld.erase(owner);
    }
    std::map<const void*, char> FHeld;
};

struct Case {
    const char* What;
    // Steps, ";"-separated: "A=D B=E" asks for that set ("" for the empty
    // set), "run" runs the posted calls, "A refused"/"A bound" is the back
    // end's later answer for A, "held X" makes another program take X.
    const char* Steps;
    // The back end's calls, then the answers the handler saw, in order.
    const char* Calls;
    const char* Answers;
};

const Case Cases[] = {
    {"answers come from the event loop, not from inside Request", "A=D B=E", "bind A=D; bind B=E; ", ""},
    {"a set is answered in its order", "A=D B=E; run", "bind A=D; bind B=E; ", "A bound; B bound; "},
    {"a combination moving to another owner is released before it is bound", "A=D; run; A=E B=D; run",
     "bind A=D; release A; bind A=E; bind B=D; ", "A bound; A bound; B bound; "},
    {"two owners with one combination: the later is refused without asking the system", "A=D B=D C=D; run",
     "bind A=D; ", "A bound; B refused; C refused; "},
    {"a combination held by a kept owner is refused to a new one", "A=D; run; A=D B=D; run", "bind A=D; ",
     "A bound; B refused; "},
    {"an unchanged owner is neither bound nor answered again", "A=D; run; A=D B=E; run; B=E A=D; run",
     "bind A=D; bind B=E; ", "A bound; B bound; "},
    {"a refused owner that leaves is released too", "held D; A=D; run; ; run", "bind A=D; release A; ",
     "A refused; "},
    {"an owner that left before its answer ran gets none", "A=D B=E; ; run", "bind A=D; bind B=E; release A; release B; ",
     ""},
    {"only the newest of two answers in flight is delivered", "A=D; A=E; run", "bind A=D; release A; bind A=E; ",
     "A bound; "},
    {"later answers are delivered, each in turn", "A=D; run; A refused; run; A bound; run",
     "bind A=D; ", "A bound; A refused; A bound; "},
    {"a later answer for an owner gone by then is dropped", "A=D; run; A refused; ; run", "bind A=D; release A; ",
     "A bound; "},
    {"a later answer for an owner never asked for is dropped", "B refused; run", "", ""},
    {"no key: refused without asking the system", "A=\x01; run", "", "A refused; "},
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.What;
}

class PerKeyRegistrarTable : public ::testing::TestWithParam<Case> {};

TEST_P(PerKeyRegistrarTable, CallsAndAnswers)
{
    const Case& c = GetParam();
    std::vector<std::function<void()>> queue;
    FakeSystem system(&queue);
    std::string answers;
    system.SetHandlers({}, [&](const void* owner, const BindingAnswer& answer) {
        answers += std::string(1, NameOf(owner)) +
                   (answer.What == BindingAnswer::State::Bound ? " bound; " : " refused; ");
    });
    std::stringstream steps(c.Steps);
    for (std::string step; std::getline(steps, step, ';');) {
        while (!step.empty() && step.front() == ' ')
            step.erase(0, 1);
        if (step == "run") {
            for (auto calls = std::exchange(queue, {}); auto& call : calls)
                call();
        } else if (step.rfind("held ", 0) == 0) {
            system.HeldElsewhere += step.substr(5);
        } else if (step.size() > 2 && step[1] == ' ') {
            system.AnswerLater(OwnerOf(step[0]),
                               step.substr(2) == "bound" ? BindingAnswer::Bound() : BindingAnswer::Refused());
        } else {
            std::vector<BindingRequest> set;
            std::stringstream pairs(step);
            for (std::string pair; pairs >> pair;)
                set.push_back({OwnerOf(pair[0]), {kModControl, std::uint8_t(pair[2] == '\x01' ? 0 : pair[2])}, ""});
            const std::string before = answers;
            system.Request(set);
            EXPECT_EQ(answers, before) << "answered from inside Request";
        }
    }
    EXPECT_EQ(system.Log, c.Calls);
    EXPECT_EQ(answers, c.Answers);
}

INSTANTIATE_TEST_SUITE_P(Steps, PerKeyRegistrarTable, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::to_string(info.index); });

// A press reaches the handler only while its owner's answer is Bound.
TEST(PerKeyRegistrar, PressesFollowTheAnswerInForce)
{
    struct Pressing final : PerKeyRegistrar {
        explicit Pressing(Post post) : PerKeyRegistrar(std::move(post)) {}
        using PerKeyRegistrar::AnswerLater;
        using PerKeyRegistrar::Pressed;
        bool Refuse = false;
        BindingAnswer BindOne(const BindingRequest&) override
        {
            return Refuse ? BindingAnswer::Refused() : BindingAnswer::Bound();
        }
        void ReleaseOne(const void*) override {}
    };
    std::vector<std::function<void()>> queue;
    Pressing system([&queue](std::function<void()> call) { queue.push_back(std::move(call)); });
    std::string presses;
    system.SetHandlers([&](const void* owner) { presses += NameOf(owner); }, {});
    system.Request({{OwnerOf('A'), {kModControl, 'D'}, ""}});
    system.Pressed(OwnerOf('A'));
    system.AnswerLater(OwnerOf('A'), BindingAnswer::Refused());
    system.Pressed(OwnerOf('A'));
    system.Pressed(OwnerOf('B'));  // not in the set
    system.AnswerLater(OwnerOf('A'), BindingAnswer::Bound());
    system.Pressed(OwnerOf('A'));
    EXPECT_EQ(presses, "AA");
}

}  // namespace
}  // namespace vantroo
