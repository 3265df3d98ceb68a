// The first way that serves takes the set; a way that finds later that it
// cannot serve hands the set to the next, whose answers then come as usual.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hotkeys/SwitchingRegistrar.h"

namespace vantroo {
namespace {

int Owners[3];
constexpr HotKeyCombination kCtrlAltD{kModControl | kModAlt, 0x44};
constexpr HotKeyCombination kCtrlAltE{kModControl | kModAlt, 0x45};

// A way the test drives: it records what it is asked and answers, presses
// or gives up when the test says so.
struct FakeWay final : IHotKeyRegistrar {
    std::vector<std::vector<BindingRequest>> Requests;
    PressHandler OnPress;
    AnswerHandler OnAnswer;
    SwitchingRegistrar::GiveUp GiveUp;
    bool Asks = false;
    int AskedAgain = 0;
    bool* Destroyed = nullptr;

    ~FakeWay() override
    {
        if (Destroyed)
            *Destroyed = true;
    }
    void SetHandlers(PressHandler onPress, AnswerHandler onAnswer) override
    {
        OnPress = std::move(onPress);
        OnAnswer = std::move(onAnswer);
    }
    void Request(const std::vector<BindingRequest>& set) override { Requests.push_back(set); }
    bool AsksForApproval() const override { return Asks; }
    void AskAgain() override { ++AskedAgain; }
    std::string PressActivationToken() const override { return "token"; }
};

struct Switching : ::testing::Test {
    std::vector<std::function<void()>> posted;
    std::vector<std::string> log;
    std::vector<std::pair<const void*, BindingAnswer>> answers;
    std::vector<const void*> presses;
    // Each way: whether it starts, and the fake once made.
    struct Slot {
        bool Starts = true;
        FakeWay* Made = nullptr;
        bool Destroyed = false;
        int Makes = 0;
    };
    Slot slots[3];
    std::unique_ptr<SwitchingRegistrar> registrar;

    void Make()
    {
        std::vector<SwitchingRegistrar::Way> ways;
        for (int i = 0; i < 3; ++i) {
            ways.push_back({"way " + std::to_string(i), [this, i](SwitchingRegistrar::GiveUp giveUp, std::string* why)
                                                             -> std::unique_ptr<IHotKeyRegistrar> {
                                Slot& slot = slots[i];
                                ++slot.Makes;
                                if (!slot.Starts) {
                                    *why = "way " + std::to_string(i) + " cannot start";
                                    return nullptr;
                                }
                                auto way = std::make_unique<FakeWay>();
                                way->GiveUp = std::move(giveUp);
                                way->Destroyed = &slot.Destroyed;
                                slot.Made = way.get();
                                return way;
                            }});
        }
        registrar = std::make_unique<SwitchingRegistrar>(
            std::move(ways), [this](std::function<void()> call) { posted.push_back(std::move(call)); },
            [this](const std::string& line) { log.push_back(line); });
        registrar->SetHandlers([this](const void* owner) { presses.push_back(owner); },
                               [this](const void* owner, const BindingAnswer& answer) { answers.emplace_back(owner, answer); });
    }
    void Run()
    {
        while (!posted.empty()) {
            auto calls = std::exchange(posted, {});
            for (auto& call : calls)
                call();
        }
    }
    static std::vector<BindingRequest> Set(std::vector<HotKeyCombination> combinations)
    {
        std::vector<BindingRequest> set;
        for (std::size_t i = 0; i < combinations.size(); ++i)
            set.push_back({&Owners[i], combinations[i], "/folder"});
        return set;
    }
};

TEST_F(Switching, TheFirstWayThatStartsTakesTheSetAndItsAnswersAndPressesComeThrough)
{
    slots[0].Starts = false;
    Make();
    std::string error;
    ASSERT_TRUE(registrar->Start(&error));
    EXPECT_EQ(registrar->CurrentWay(), 1);
    EXPECT_EQ(log, std::vector<std::string>{"way 0: way 0 cannot start"});
    EXPECT_EQ(slots[2].Makes, 0);  // not made before its turn

    FakeWay& way = *slots[1].Made;
    registrar->Request(Set({kCtrlAltD}));
    ASSERT_EQ(way.Requests.size(), 1u);
    way.OnAnswer(&Owners[0], BindingAnswer::Bound());
    way.OnPress(&Owners[0]);
    EXPECT_EQ(answers, (std::vector<std::pair<const void*, BindingAnswer>>{{&Owners[0], BindingAnswer::Bound()}}));
    EXPECT_EQ(presses, std::vector<const void*>{&Owners[0]});

    way.Asks = true;
    EXPECT_TRUE(registrar->AsksForApproval());
    registrar->AskAgain();
    EXPECT_EQ(way.AskedAgain, 1);
    EXPECT_EQ(registrar->PressActivationToken(), "token");
}

// The way gives up from inside its own call: the switch waits for the event
// loop, then the next way gets the newest set whole, and nothing more of the
// old way's reaches the handlers.
TEST_F(Switching, AWayThatCannotServeHandsTheNewestSetToTheNext)
{
    slots[1].Starts = false;
    Make();
    std::string error;
    ASSERT_TRUE(registrar->Start(&error));
    registrar->Request(Set({kCtrlAltD}));
    FakeWay& first = *slots[0].Made;
    const IHotKeyRegistrar::AnswerHandler oldAnswer = first.OnAnswer;
    const IHotKeyRegistrar::PressHandler oldPress = first.OnPress;
    first.GiveUp("the desktop portal made no global-shortcuts session for Vantroo");
    EXPECT_FALSE(slots[0].Destroyed);
    EXPECT_EQ(registrar->CurrentWay(), 0);
    registrar->Request(Set({kCtrlAltD, kCtrlAltE}));  // a change before the loop runs
    Run();

    EXPECT_TRUE(slots[0].Destroyed);
    EXPECT_EQ(registrar->CurrentWay(), 2);
    EXPECT_EQ(slots[1].Makes, 1);
    ASSERT_NE(slots[2].Made, nullptr);
    FakeWay& next = *slots[2].Made;
    ASSERT_EQ(next.Requests.size(), 1u);
    EXPECT_EQ(next.Requests[0].size(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"way 0: the desktop portal made no global-shortcuts session for Vantroo",
                                            "way 1: way 1 cannot start"}));
    next.OnAnswer(&Owners[1], BindingAnswer::Refused());
    oldAnswer(&Owners[0], BindingAnswer::Bound());  // a late word of the way gone
    oldPress(&Owners[0]);
    EXPECT_EQ(answers, (std::vector<std::pair<const void*, BindingAnswer>>{{&Owners[1], BindingAnswer::Refused()}}));
    EXPECT_TRUE(presses.empty());
}

// A way that gave up before, asked again late (a second report), changes
// nothing: the set moved once.
TEST_F(Switching, AWayGivesUpOnce)
{
    Make();
    std::string error;
    ASSERT_TRUE(registrar->Start(&error));
    registrar->Request(Set({kCtrlAltD}));
    SwitchingRegistrar::GiveUp giveUp = slots[0].Made->GiveUp;
    giveUp("first");
    giveUp("second");
    Run();
    EXPECT_EQ(registrar->CurrentWay(), 1);
    EXPECT_EQ(slots[2].Makes, 0);
    EXPECT_EQ(slots[1].Made->Requests.size(), 1u);
}

// No way left: every owner is refused, and so is each one asked for later,
// from the event loop.
TEST_F(Switching, WithNoWayLeftEveryKeyIsRefused)
{
    slots[1].Starts = false;
    slots[2].Starts = false;
    Make();
    std::string error;
    ASSERT_TRUE(registrar->Start(&error));
    registrar->Request(Set({kCtrlAltD}));
    slots[0].Made->GiveUp("no portal");
    Run();
    EXPECT_EQ(registrar->CurrentWay(), -1);
    EXPECT_EQ(registrar->Current(), nullptr);
    EXPECT_EQ(answers, (std::vector<std::pair<const void*, BindingAnswer>>{{&Owners[0], BindingAnswer::Refused()}}));
    answers.clear();
    registrar->Request(Set({kCtrlAltD, kCtrlAltE}));
    EXPECT_TRUE(answers.empty());
    Run();
    EXPECT_EQ(answers, (std::vector<std::pair<const void*, BindingAnswer>>{{&Owners[1], BindingAnswer::Refused()}}));
    EXPECT_FALSE(registrar->AsksForApproval());
}

TEST_F(Switching, StartFailsWithTheLastReasonWhenNoWayStarts)
{
    for (Slot& slot : slots)
        slot.Starts = false;
    Make();
    std::string error;
    EXPECT_FALSE(registrar->Start(&error));
    EXPECT_EQ(error, "way 2 cannot start");
    EXPECT_EQ(log.size(), 3u);
}

}  // namespace
}  // namespace vantroo
