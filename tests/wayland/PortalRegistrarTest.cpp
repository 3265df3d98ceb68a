// The portal registrar against the real xdg-desktop-portal front end, with a
// back end of the tests' own behind it: the answers and the approvals a real
// desktop will not give on demand, counted.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "PortalStandIn.h"
#include "platform/wayland/PortalHotKeyRegistrar.h"
#include "platform/wayland/PortalTrigger.h"

namespace vantroo {
namespace {

using testing::PortalStack;
using testing::PortalStandIn;

constexpr HotKeyCombination kCtrlAltK{kModControl | kModAlt, 0x4B};
constexpr HotKeyCombination kCtrlAltJ{kModControl | kModAlt, 0x4A};
constexpr HotKeyCombination kCtrlAltL{kModControl | kModAlt, 0x4C};
constexpr HotKeyCombination kCtrlAltM{kModControl | kModAlt, 0x4D};
const QString kCtrlAltKTrigger = "CTRL+ALT+k";

QString Trigger(HotKeyCombination combination) { return QString::fromStdString(XdgTriggerOf(combination)); }
QString Id(HotKeyCombination combination) { return PortalHotKeyRegistrar::IdFor(combination); }

struct PortalRegistrar : ::testing::Test {
    PortalStack stack;
    PortalStandIn& standIn = *stack.StandIn;
    std::unique_ptr<PortalHotKeyRegistrar> registrar;
    int owners[8] = {};
    int presses[8] = {};

    PortalRegistrar()
    {
        // A test before may have ended the application's loop, which stops
        // every nested loop until the main loop runs again.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    void Make(int bindMs = 5000, int sessionMs = 5000)
    {
        registrar = std::make_unique<PortalHotKeyRegistrar>(*stack.ClientBus, nullptr,
                                                            PortalHotKeyRegistrar::Timeouts{sessionMs, bindMs});
        std::string why;
        ASSERT_TRUE(registrar->Open(&why)) << why;
    }
    bool Register(int owner, HotKeyCombination combination)
    {
        int* count = &presses[owner];
        return registrar->Register(&owners[owner], combination.Modifiers, combination.Vk, [count] { ++*count; });
    }
    // Runs the event loop a while: what was deferred to it happens.
    void Settle() { PortalStack::WaitUntil([] { return false; }, 200); }
    bool PressUntilHeard(int owner, const QString& session, const QString& id, const QVariantMap& options = {})
    {
        const int before = presses[owner];
        standIn.Press(session, id, true, options);
        return PortalStack::WaitUntil([&] { return presses[owner] > before; }, 30000);
    }
};

// The whole set in one session: bound at start with one request for all,
// claimed without more, each press reaching its own binding once.
TEST_F(PortalRegistrar, OneSessionHoldsTheWholeSetAndEachPressReachesItsBinding)
{
    Make();
    const std::vector<HotKeyCombination> stored{kCtrlAltK, kCtrlAltJ, kCtrlAltL};
    registrar->Expect(stored);
    EXPECT_EQ(standIn.CreateSessions, 1);
    EXPECT_EQ(standIn.BindCalls, 1);
    const int sent = registrar->RequestsSent();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Register(i, stored[std::size_t(i)])) << i;
    EXPECT_EQ(registrar->RequestsSent(), sent);
    const QString session = standIn.LastSession;
    EXPECT_EQ(standIn.Sessions[session], (QStringList{Id(kCtrlAltK), Id(kCtrlAltJ), Id(kCtrlAltL)}));

    Settle();
    standIn.Emit("Activated", session, Id(kCtrlAltJ));
    standIn.Emit("Activated", session, Id(kCtrlAltJ));  // a held key's repeat
    standIn.Emit("Deactivated", session, Id(kCtrlAltJ));
    standIn.Press(session, "another_id");
    ASSERT_TRUE(PressUntilHeard(0, session, Id(kCtrlAltK)));
    EXPECT_EQ(presses[1], 1);
    EXPECT_EQ(presses[2], 0);

    // Another binding of the same combination is refused without asking.
    EXPECT_FALSE(Register(3, kCtrlAltK));
    EXPECT_EQ(registrar->RequestsSent(), sent);
}

// New, Edit and Delete bind the whole set again in a new session, made once
// the old one is closed: GNOME 48 keeps a held key with the session that
// holds it, and drops it when that session closes.
TEST_F(PortalRegistrar, EachChangeOfTheSetBindsItWholeInANewSessionOnceTheOldIsClosed)
{
    Make();
    registrar->Expect({kCtrlAltK, kCtrlAltJ});
    ASSERT_TRUE(Register(0, kCtrlAltK));
    ASSERT_TRUE(Register(1, kCtrlAltJ));
    const QString first = standIn.LastSession;

    ASSERT_TRUE(Register(2, kCtrlAltL));  // New
    const QString second = standIn.LastSession;
    ASSERT_NE(second, first);
    EXPECT_EQ(standIn.Sessions[second], (QStringList{Id(kCtrlAltK), Id(kCtrlAltJ), Id(kCtrlAltL)}));
    EXPECT_EQ(standIn.Sessions.count(first), 0u);
    // Presses come from the new session only.
    ASSERT_TRUE(PressUntilHeard(2, second, Id(kCtrlAltL)));
    standIn.Press(first, Id(kCtrlAltK));
    ASSERT_TRUE(PressUntilHeard(1, second, Id(kCtrlAltJ)));
    EXPECT_EQ(presses[0], 0);

    // Edit: the old key goes, the new one comes, in one bind.
    const int binds = standIn.BindCalls;
    registrar->Unregister(&owners[2]);
    ASSERT_TRUE(Register(2, kCtrlAltM));
    Settle();
    EXPECT_EQ(standIn.BindCalls, binds + 1);
    EXPECT_EQ(standIn.Sessions[standIn.LastSession], (QStringList{Id(kCtrlAltK), Id(kCtrlAltJ), Id(kCtrlAltM)}));

    // Delete: the rest is bound once the event loop runs.
    registrar->Unregister(&owners[0]);
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return standIn.BindCalls == binds + 2; }, 30000));
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return standIn.Sessions.size() == 1; }, 30000));
    EXPECT_EQ(standIn.Sessions[standIn.LastSession], (QStringList{Id(kCtrlAltJ), Id(kCtrlAltM)}));
    Settle();
    EXPECT_EQ(standIn.BindCalls, binds + 2);
    EXPECT_EQ(standIn.MostSessionsOpen, 1u);
}

// GNOME 48 answers 2 after the user accepted, with the shortcuts it bound:
// the list is the truth. Without a list, a cancel or a failure refuses only
// the change: the keys bound before are bound again (their session went
// first), once, and nothing asks again by itself.
TEST_F(PortalRegistrar, TheAnswersListDecidesWhateverTheCode)
{
    Make(3000, 3000);
    ASSERT_TRUE(Register(0, kCtrlAltJ));
    QString holding = standIn.LastSession;
    const struct {
        const char* name;
        PortalStandIn::Answer answer;
        bool bound;
        bool listed;  // the new session holds the keys it lists
        // Told as not approved: the desktop said no without a list (its
        // front end answers a failing back end as it does GNOME's cancel).
        bool notApproved;
    } cases[] = {
        {"2 with the list (GNOME 48)", {2, "=", false, true}, true, true, false},
        {"0 with the list", {0, "=", false, false}, true, true, false},
        {"cancelled", {1, "=", false, false}, false, false, true},
        {"2 without a list (GNOME's cancel)", {2, "=", false, false}, false, false, true},
        {"the back end fails", {0, "=", false, false, true}, false, false, true},
        {"listed without a trigger", {0, "", false, false}, false, true, false},
        {"no answer", {0, "=", true}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.Answers[kCtrlAltKTrigger] = c.answer;
        const int binds = standIn.BindCalls;
        EXPECT_EQ(Register(1, kCtrlAltK), c.bound);
        EXPECT_EQ(registrar->Holder(kCtrlAltK).What == HotKeyHolder::Kind::NotApproved, c.notApproved);
        EXPECT_EQ(standIn.BindCalls, binds + 1);
        // The session before is gone; a refusal brings the key bound before
        // back in a session of its own.
        const int rebinds = c.listed ? 0 : 1;
        ASSERT_TRUE(PortalStack::WaitUntil([&] { return standIn.BindCalls == binds + 1 + rebinds; }, 30000));
        EXPECT_EQ(standIn.Sessions.count(holding), 0u);
        holding = standIn.LastSession;
        EXPECT_TRUE(standIn.Sessions[holding].contains(Id(kCtrlAltJ)));
        if (c.bound) {
            ASSERT_TRUE(PressUntilHeard(1, holding, Id(kCtrlAltK)));
        }
        ASSERT_TRUE(PressUntilHeard(0, holding, Id(kCtrlAltJ)));
        Settle();
        EXPECT_EQ(standIn.BindCalls, binds + 1 + rebinds);  // not asked again by itself
        standIn.Answers.erase(kCtrlAltKTrigger);
        if (c.bound) {
            registrar->Unregister(&owners[1]);
            ASSERT_TRUE(PortalStack::WaitUntil([&] {
                return standIn.Sessions.size() == 1 && !standIn.Sessions.count(holding) &&
                       standIn.Sessions.begin()->second == QStringList{Id(kCtrlAltJ)};
            }, 30000));
            holding = standIn.Sessions.begin()->first;
        }
        EXPECT_TRUE(standIn.Sessions.count(holding));
    }
}

// A bind that no registration waits for closes the session holding the keys
// first: if the desktop then fails it, the keys lost are told once, and the
// same set is not asked for again by itself.
TEST_F(PortalRegistrar, KeysLostInABindNoRegistrationWaitsForAreToldOnce)
{
    const PortalStandIn::Answer fails{0, "=", false, false, true};
    const struct {
        const char* name;
        int binds;  // with the one that failed
    } cases[] = {{"a Delete", 1}, {"the set again after a refused New", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.Answers.clear();
        Make(3000, 3000);
        std::vector<std::vector<HotKeyCombination>> told;
        registrar->SetRebindHandler([&](const std::vector<HotKeyCombination>& lost) { told.push_back(lost); });
        ASSERT_TRUE(Register(0, kCtrlAltJ));
        ASSERT_TRUE(Register(1, kCtrlAltK));
        standIn.Answers[Trigger(kCtrlAltJ)] = fails;
        const int binds = standIn.BindCalls;
        if (c.binds == 1)
            registrar->Unregister(&owners[1]);
        else
            EXPECT_FALSE(Register(2, kCtrlAltL));
        ASSERT_TRUE(PortalStack::WaitUntil([&] { return !told.empty(); }, 30000));
        Settle();
        EXPECT_EQ(standIn.BindCalls, binds + c.binds);
        const std::vector<HotKeyCombination> lost =
            c.binds == 1 ? std::vector<HotKeyCombination>{kCtrlAltJ} : std::vector<HotKeyCombination>{kCtrlAltJ, kCtrlAltK};
        EXPECT_EQ(told, (std::vector<std::vector<HotKeyCombination>>{lost}));
        for (int owner = 0; owner < 3; ++owner)
            registrar->Unregister(&owners[owner]);
        registrar.reset();
        Settle();
    }
}

// What the user sees on a desktop that asks before binding ids it has not
// stored: one approval at the first start, none at the next, one per change
// that adds an id, none for a removal; a cancelled approval is not asked
// again.
TEST_F(PortalRegistrar, OneApprovalPerChangeOfTheSetAndNoneAtAnOrdinaryStart)
{
    standIn.AsksForNewIds = true;
    const std::vector<HotKeyCombination> stored{kCtrlAltK, kCtrlAltJ, kCtrlAltL};
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "second start");
        Make();
        registrar->Expect(stored);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Register(i, stored[std::size_t(i)]));
        Settle();
        EXPECT_EQ(standIn.Dialogs, 1);
        for (int i = 0; i < 3; ++i)
            registrar->Unregister(&owners[i]);
        registrar.reset();
        Settle();
    }
    Make();
    registrar->Expect(stored);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Register(i, stored[std::size_t(i)]));
    ASSERT_TRUE(Register(3, kCtrlAltM));  // New
    EXPECT_EQ(standIn.Dialogs, 2);
    registrar->Unregister(&owners[3]);  // Edit M -> back to M after a cancel
    standIn.Answers[Trigger({kModControl | kModAlt, 0x4E})] = {2, "=", false, false};
    EXPECT_FALSE(Register(3, {kModControl | kModAlt, 0x4E}));
    EXPECT_EQ(standIn.Dialogs, 3);
    ASSERT_TRUE(Register(3, kCtrlAltM));
    registrar->Unregister(&owners[0]);  // Delete
    Settle();
    EXPECT_EQ(standIn.Dialogs, 3);
    EXPECT_EQ(standIn.Stored, (std::set<QString>{Id(kCtrlAltJ), Id(kCtrlAltL), Id(kCtrlAltM)}));
}

TEST_F(PortalRegistrar, ShowsTheDesktopsTriggerOnlyWhereItDiffers)
{
    Make();
    standIn.Answers[kCtrlAltKTrigger] = {0, "Meta+D", false};
    standIn.Answers[Trigger(kCtrlAltJ)] = {0, "Alt+Ctrl+J", false};
    registrar->Expect({kCtrlAltK, kCtrlAltJ});
    ASSERT_TRUE(Register(0, kCtrlAltK));
    ASSERT_TRUE(Register(1, kCtrlAltJ));
    EXPECT_EQ(registrar->DesktopTrigger(&owners[0]), "Meta+D");
    EXPECT_EQ(registrar->DesktopTrigger(&owners[1]), "");  // the same keys, in another order
}

// Plasma 5.27 binds while the session is made, and names its store after
// the session's token: the same token every time.
TEST_F(PortalRegistrar, ADesktopThatBindsWhileTheSessionIsMadeGetsTheSetThere)
{
    standIn.BindOnCreate = true;
    Make();
    registrar->Expect({kCtrlAltK, kCtrlAltJ});
    EXPECT_EQ(standIn.CreateSessions, 1);
    EXPECT_EQ(standIn.BindCalls, 0);
    ASSERT_TRUE(Register(0, kCtrlAltK));
    ASSERT_TRUE(Register(1, kCtrlAltJ));
    ASSERT_TRUE(Register(2, kCtrlAltL));
    EXPECT_EQ(standIn.CreateSessions, 2);
    EXPECT_EQ(standIn.BindCalls, 0);
    EXPECT_TRUE(standIn.LastSession.endsWith("/vantroo"));
    ASSERT_TRUE(PressUntilHeard(0, standIn.LastSession, Id(kCtrlAltK)));
}

TEST_F(PortalRegistrar, ThePressCarriesTheDesktopsActivationToken)
{
    Make();
    std::string seen = "none";
    ASSERT_TRUE(registrar->Register(&owners[0], kCtrlAltK.Modifiers, kCtrlAltK.Vk,
                                    [&] { seen = registrar->PressActivationToken(); }));
    Settle();
    standIn.Press(standIn.LastSession, Id(kCtrlAltK), true, {{"activation_token", QString("token-1")}});
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return seen != "none"; }, 30000));
    EXPECT_EQ(seen, "token-1");
    EXPECT_EQ(registrar->PressActivationToken(), "");  // only while the press is handled
    seen = "none";
    standIn.Press(standIn.LastSession, Id(kCtrlAltK));
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return seen != "none"; }, 30000));
    EXPECT_EQ(seen, "");
}

TEST_F(PortalRegistrar, BindsTheWholeSetAgainWhenThePortalComesBack)
{
    Make();
    ASSERT_TRUE(Register(0, kCtrlAltK));
    ASSERT_TRUE(Register(1, kCtrlAltJ));
    int told = 0;
    registrar->SetRebindHandler([&](const std::vector<HotKeyCombination>& refused) {
        EXPECT_TRUE(refused.empty());
        ++told;
    });
    const int sessionsBefore = standIn.CreateSessions;

    stack.StopFrontEnd();
    ASSERT_TRUE(stack.StartFrontEnd());
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return told == 1; }, 30000));
    EXPECT_EQ(standIn.CreateSessions, sessionsBefore + 1);
    ASSERT_TRUE(PressUntilHeard(1, standIn.LastSession, Id(kCtrlAltJ)));
    Settle();
    EXPECT_EQ(told, 1);
}

// The portal may go while a registration waits for its bind (a restart as
// Vantroo starts): the bind made when it comes back answers that wait.
TEST_F(PortalRegistrar, ABindThePortalTookWithItIsAnsweredWhenItComesBack)
{
    Make();
    standIn.Answers[kCtrlAltKTrigger] = {0, "=", true};
    bool restarted = false;
    QTimer::singleShot(300, [&] {
        stack.StopFrontEnd();
        standIn.Answers.erase(kCtrlAltKTrigger);
        restarted = stack.StartFrontEnd();
    });
    EXPECT_TRUE(Register(0, kCtrlAltK));
    ASSERT_TRUE(restarted);
    ASSERT_TRUE(PressUntilHeard(0, standIn.LastSession, Id(kCtrlAltK)));
}

// The wait for an answer runs the event loop: the owner may go, or Vantroo
// may end, before it comes.
TEST_F(PortalRegistrar, WaitEndsWhenTheOwnerGoesOrTheApplicationQuits)
{
    Make(30000);
    standIn.Answers[kCtrlAltKTrigger] = {0, "=", true};
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "application quits" : "owner unregisters");
        QTimer::singleShot(100, [&] {
            if (quit)
                QCoreApplication::exit(0);
            else
                registrar->Unregister(&owners[0]);
        });
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(Register(0, kCtrlAltK));
        EXPECT_LT(clock.elapsed(), 5000);
    }
}

}  // namespace
}  // namespace vantroo

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
