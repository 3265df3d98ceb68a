// Binding the table's keys: one set per change, answers marking each key
// when they come, the not-bound keys told once, a press reaching its
// shortcut, and a command waiting for an answer without holding anything up.

#include <gtest/gtest.h>

#include "Fakes.h"

using namespace vantroo;
using namespace vantroo::testing;

namespace {

constexpr ShortcutCode kCtrlAltF = 0x4000 | 0x8000 | 0x46;
constexpr ShortcutCode kCtrlAltG = 0x4000 | 0x8000 | 0x47;
constexpr ShortcutCode kCtrlAltH = 0x4000 | 0x8000 | 0x48;
constexpr unsigned kCtrlAlt = kModControl | kModAlt;

struct BindingsRig {
    FakeRegistrar Registrar;
    FakeClock Clock;
    ShortcutTable Table{CompareIgnoringCase};
    HotKeyBindings Bindings{Registrar, Table, Clock.Later()};
    std::vector<std::pair<std::vector<ShortcutCode>, bool>> Told;  // not-bound keys, at start?
    std::vector<std::string> Pressed;
    int Changes = 0;

    BindingsRig()
    {
        Bindings.SetHandlers([this](FolderShortcut& s) { Pressed.push_back(s.Folder()); }, [this] { ++Changes; },
                             [this](const std::vector<const FolderShortcut*>& notBound, bool atStart) {
                                 std::vector<ShortcutCode> keys;
                                 for (const FolderShortcut* s : notBound)
                                     keys.push_back(s->Key());
                                 Told.emplace_back(keys, atStart);
                             });
    }
    FolderShortcut& Add(const std::string& folder, ShortcutCode key)
    {
        return Table[Table.Add(std::make_unique<FolderShortcut>(folder, key))];
    }
};

}  // namespace

TEST(HotKeyBindings, KeysAreMarkedByTheirAnswersAndTheStartsRefusalsAreToldOnce)
{
    for (bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "answers later" : "answers at once");
        BindingsRig rig;
        rig.Registrar.DeferAnswers = deferred;
        rig.Registrar.Refused.insert({kCtrlAlt, 0x47});
        rig.Registrar.NotApprovedKeys.insert({kCtrlAlt, 0x48});
        rig.Registrar.Refused.insert({kCtrlAlt, 0x48});
        FolderShortcut& f = rig.Add("/f", kCtrlAltF);
        FolderShortcut& g = rig.Add("/g", kCtrlAltG);
        FolderShortcut& h = rig.Add("/h", kCtrlAltH);
        FolderShortcut& none = rig.Add("/none", 0);
        rig.Bindings.Bind();
        if (deferred) {
            EXPECT_EQ(f.Status(), KeyStatus::Waiting);
            EXPECT_TRUE(rig.Told.empty()) << "nothing told before every answer is in";
            rig.Registrar.DeliverAnswers();
        }
        EXPECT_EQ(f.Status(), KeyStatus::Bound);
        EXPECT_EQ(g.Status(), KeyStatus::NotBound);
        EXPECT_EQ(h.Status(), KeyStatus::NotBound);
        EXPECT_EQ(h.Answer()->What, BindingAnswer::State::NotApproved);
        EXPECT_EQ(none.Status(), KeyStatus::NoKey);
        ASSERT_EQ(rig.Told.size(), 1u);
        EXPECT_EQ(rig.Told[0], (std::pair<std::vector<ShortcutCode>, bool>{{kCtrlAltG, kCtrlAltH}, true}));
        // A later change asks again only for what changed, and tells nothing new.
        rig.Add("/i", 0x4000 | 0x8000 | 0x49);
        rig.Bindings.Bind();
        rig.Registrar.DeliverAnswers();
        EXPECT_EQ(rig.Told.size(), 1u);
        EXPECT_EQ(rig.Registrar.Attempts, 4);
    }
}

TEST(HotKeyBindings, AKeyLostLaterIsMarkedAndTold)
{
    BindingsRig rig;
    FolderShortcut& f = rig.Add("/f", kCtrlAltF);
    rig.Add("/g", kCtrlAltG);
    rig.Bindings.Bind();
    EXPECT_TRUE(rig.Told.empty());
    // The desktop restarted and refused two keys: told together, once.
    rig.Clock.RunAtOnce = false;
    rig.Registrar.AnswerAgain(kCtrlAlt, 0x46, BindingAnswer::Refused(HotKeyHolder::ActionOf("KWin", "Walk")));
    rig.Registrar.AnswerAgain(kCtrlAlt, 0x47, BindingAnswer::Refused());
    EXPECT_EQ(f.Status(), KeyStatus::NotBound);
    EXPECT_TRUE(rig.Told.empty());
    rig.Clock.Advance(0);
    ASSERT_EQ(rig.Told.size(), 1u);
    EXPECT_EQ(rig.Told[0], (std::pair<std::vector<ShortcutCode>, bool>{{kCtrlAltF, kCtrlAltG}, false}));
    EXPECT_FALSE(rig.Registrar.Press(kCtrlAlt, 0x46));
}

TEST(HotKeyBindings, APressReachesItsShortcutAndAGoneOneGivesItsKeyUp)
{
    BindingsRig rig;
    rig.Add("/f", kCtrlAltF);
    rig.Add("/g", kCtrlAltG);
    rig.Bindings.Bind();
    EXPECT_TRUE(rig.Registrar.Press(kCtrlAlt, 0x47));
    EXPECT_EQ(rig.Pressed, std::vector<std::string>{"/g"});
    rig.Table.Delete(0);
    rig.Bindings.Bind();
    EXPECT_FALSE(rig.Registrar.Held(kCtrlAlt, 0x46));
    EXPECT_TRUE(rig.Registrar.Held(kCtrlAlt, 0x47));
    rig.Bindings.Release();
    EXPECT_TRUE(rig.Registrar.Holders.empty());
}

TEST(HotKeyBindings, AWaitEndsWithTheAnswerOrAfterItsTimeAndALateAnswerIsToldThen)
{
    const struct {
        bool answerInTime;
        bool refused;
        KeyStatus waitSees;
        bool toldLater;
    } cases[] = {
        {true, false, KeyStatus::Bound, false},
        {true, true, KeyStatus::NotBound, false},  // the waiting command tells it
        {false, false, KeyStatus::Waiting, false},
        {false, true, KeyStatus::Waiting, true},  // answered after the wait: told as a loss
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.answerInTime << c.refused);
        BindingsRig rig;
        rig.Registrar.DeferAnswers = true;
        rig.Bindings.Bind();
        if (c.refused)
            rig.Registrar.Refused.insert({kCtrlAlt, 0x46});
        FolderShortcut& f = rig.Add("/f", kCtrlAltF);
        rig.Bindings.Bind();
        std::vector<KeyStatus> seen;
        rig.Bindings.WhenAnswered(&f, 5000, [&seen](KeyStatus status) { seen.push_back(status); });
        if (c.answerInTime) {
            rig.Clock.Advance(4999);
            rig.Registrar.DeliverAnswers();
            rig.Clock.Advance(1);
        } else {
            rig.Clock.Advance(5000);
            EXPECT_EQ(seen, std::vector<KeyStatus>{KeyStatus::Waiting});
            rig.Registrar.DeliverAnswers();
        }
        EXPECT_EQ(seen, std::vector<KeyStatus>{c.waitSees}) << "ended once";
        EXPECT_EQ(!rig.Told.empty(), c.toldLater);
    }
}

TEST(HotKeyBindings, AWaitForAShortcutThatGoesEndsThen)
{
    BindingsRig rig;
    rig.Registrar.DeferAnswers = true;
    rig.Bindings.Bind();
    rig.Add("/f", kCtrlAltF);
    rig.Bindings.Bind();
    std::vector<KeyStatus> seen;
    rig.Bindings.WhenAnswered(&rig.Table[0], 5000, [&seen](KeyStatus status) { seen.push_back(status); });
    rig.Table.Delete(0);
    rig.Bindings.Bind();
    EXPECT_EQ(seen, std::vector<KeyStatus>{KeyStatus::Waiting});
    rig.Registrar.DeliverAnswers();
    rig.Clock.Advance(5000);
    EXPECT_EQ(seen.size(), 1u);
}
