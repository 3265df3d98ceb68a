// The portal registrar against the real xdg-desktop-portal front end, with a
// back end of the tests' own behind it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "PortalStandIn.h"
#include "platform/wayland/PortalHotKeyRegistrar.h"

namespace vantroo {
namespace {

using testing::PortalStack;
using testing::PortalStandIn;

constexpr HotKeyCombination kCtrlAltK{kModControl | kModAlt, 0x4B};
constexpr HotKeyCombination kCtrlAltJ{kModControl | kModAlt, 0x4A};
const QString kCtrlAltKTrigger = "CTRL+ALT+k";

struct PortalRegistrar : ::testing::Test {
    PortalStack stack;
    PortalStandIn& standIn = *stack.StandIn;
    std::unique_ptr<PortalHotKeyRegistrar> registrar;
    int owners[8] = {};

    void Make(int bindMs = 5000, int sessionMs = 5000)
    {
        registrar = std::make_unique<PortalHotKeyRegistrar>(*stack.ClientBus, nullptr,
                                                            PortalHotKeyRegistrar::Timeouts{sessionMs, bindMs});
    }
    bool Register(int owner, HotKeyCombination combination, int* presses = nullptr)
    {
        return registrar->Register(&owners[owner], combination.Modifiers, combination.Vk, [presses] {
            if (presses)
                ++*presses;
        });
    }
    QString Session(HotKeyCombination combination) { return standIn.SessionFor(PortalHotKeyRegistrar::TriggerFor(combination)); }
    void Settle() { PortalStack::WaitUntil([] { return false; }, 100); }
};

TEST_F(PortalRegistrar, TriggersAndTokensFollowTheShortcutCode)
{
    EXPECT_EQ(PortalHotKeyRegistrar::TriggerFor(kCtrlAltK), "CTRL+ALT+k");
    EXPECT_EQ(PortalHotKeyRegistrar::TriggerFor({kModShift | kModControl | kModAlt, 0x74}), "CTRL+ALT+SHIFT+F5");
    EXPECT_EQ(PortalHotKeyRegistrar::TriggerFor({kModAlt, 0xBA}), "ALT+semicolon");
    EXPECT_EQ(PortalHotKeyRegistrar::TriggerFor({kModAlt, 0}), "");
    // Stable across runs, and valid as a portal token ([A-Za-z0-9_]).
    EXPECT_EQ(PortalHotKeyRegistrar::TokenFor(kCtrlAltK), "vantroo_49227");
    EXPECT_NE(PortalHotKeyRegistrar::TokenFor(kCtrlAltK), PortalHotKeyRegistrar::TokenFor(kCtrlAltJ));
}

TEST_F(PortalRegistrar, BindsThePublishedWayAndHearsEachPressOnce)
{
    Make();
    int presses = 0;
    ASSERT_TRUE(Register(0, kCtrlAltK, &presses));
    EXPECT_EQ(standIn.CreateSessions, 1);
    EXPECT_EQ(standIn.BindCalls, 1);
    EXPECT_EQ(registrar->DesktopTrigger(&owners[0]), "");  // bound as asked
    const QString session = Session(kCtrlAltK);
    const QString id = PortalHotKeyRegistrar::TokenFor(kCtrlAltK);
    ASSERT_FALSE(session.isEmpty());
    Settle();
    standIn.Emit("Activated", session, id);
    standIn.Emit("Activated", session, id);  // a held key's repeat
    standIn.Emit("Deactivated", session, id);
    standIn.Press(session, "another_id");
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return presses >= 1; }, 30000));
    Settle();
    EXPECT_EQ(presses, 1);
    standIn.Press(session, id);
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return presses >= 2; }, 30000));

    // Another binding of the same combination is refused without asking.
    EXPECT_FALSE(Register(1, kCtrlAltK));
    EXPECT_EQ(standIn.CreateSessions, 1);

    registrar->Unregister(&owners[0]);
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return !standIn.Closed.empty(); }, 30000));
    EXPECT_EQ(standIn.Closed.front(), session);
    // Free again, for any owner.
    EXPECT_TRUE(Register(1, kCtrlAltK));
}

// Every answer that leaves the shortcut unbound is a refusal, whichever way
// the desktop binds; the session is closed and the key is free again.
TEST_F(PortalRegistrar, CancelledFailedUnboundOrUnansweredIsRefused)
{
    const struct {
        const char* name;
        PortalStandIn::Answer answer;
    } cases[] = {
        {"cancelled", {1, "=", false}},
        {"failed", {2, "=", false}},
        {"no trigger", {0, "", false}},
        {"no answer", {0, "=", true}},
    };
    Make(400, 400);
    int owner = 0;
    for (bool bindOnCreate : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bindOnCreate ? ", bound on create" : ", bound later"));
            standIn.BindOnCreate = bindOnCreate;
            standIn.Answers[kCtrlAltKTrigger] = c.answer;
            const std::size_t closedBefore = standIn.Closed.size();
            QElapsedTimer clock;
            clock.start();
            EXPECT_FALSE(Register(owner++ % 8, kCtrlAltK));
            // Bounded by the short waits set above, far from the real ones
            // (10 s, 120 s), with room for a loaded machine.
            EXPECT_LT(clock.elapsed(), 10000);
            if (!(c.answer.Silent && bindOnCreate)) {  // no session came to close
                EXPECT_TRUE(PortalStack::WaitUntil([&] { return standIn.Closed.size() > closedBefore; }, 30000));
            }
            standIn.Answers.erase(kCtrlAltKTrigger);
            EXPECT_TRUE(Register(owner % 8, kCtrlAltK));
            registrar->Unregister(&owners[owner % 8]);
        }
    }
}

TEST_F(PortalRegistrar, ShowsTheDesktopsTriggerOnlyWhereItDiffers)
{
    Make();
    standIn.Answers[kCtrlAltKTrigger] = {0, "Meta+D", false};
    ASSERT_TRUE(Register(0, kCtrlAltK));
    EXPECT_EQ(registrar->DesktopTrigger(&owners[0]), "Meta+D");
    standIn.BindOnCreate = true;
    standIn.Answers[PortalHotKeyRegistrar::TriggerFor(kCtrlAltJ)] = {0, "Alt+Ctrl+J", false};
    ASSERT_TRUE(Register(1, kCtrlAltJ));
    EXPECT_EQ(registrar->DesktopTrigger(&owners[1]), "");  // the same keys, in another order
}

TEST_F(PortalRegistrar, StartUpAsksForEveryShortcutAtOnce)
{
    for (bool bindOnCreate : {false, true}) {
        SCOPED_TRACE(bindOnCreate ? "bound on create" : "bound later");
        standIn.BindOnCreate = bindOnCreate;
        Make();
        std::vector<HotKeyCombination> stored;
        for (std::uint8_t vk = 0x41; vk < 0x41 + 6; ++vk)
            stored.push_back({kModControl | kModAlt, vk});
        standIn.Answers[PortalHotKeyRegistrar::TriggerFor(stored[2])] = {2, "=", false};
        registrar->Expect(stored);
        const int sent = registrar->RequestsSent();
        EXPECT_EQ(sent, bindOnCreate ? 6 : 12);
        // Registering them now takes no further round trip.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Register(i, stored[std::size_t(i)]), i != 2) << i;
        EXPECT_EQ(registrar->RequestsSent(), sent);
        // The one start-up did not claim is given back.
        const QString unclaimed = standIn.SessionFor(PortalHotKeyRegistrar::TriggerFor(stored[5]), false);
        ASSERT_TRUE(PortalStack::WaitUntil([&] { return !standIn.Closed.empty() && standIn.Closed.back() == unclaimed; }, 30000));
        registrar.reset();
        standIn.Answers.clear();
    }
}

TEST_F(PortalRegistrar, BindsEverythingAgainWhenThePortalComesBack)
{
    Make();
    int presses = 0;
    ASSERT_TRUE(Register(0, kCtrlAltK, &presses));
    ASSERT_TRUE(Register(1, kCtrlAltJ, &presses));
    bool rebound = false;
    registrar->SetRebindHandler([&](const std::vector<HotKeyCombination>& refused) {
        EXPECT_TRUE(refused.empty());
        rebound = true;
    });
    const int sessionsBefore = standIn.CreateSessions;

    stack.StopFrontEnd();
    ASSERT_TRUE(stack.StartFrontEnd());
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return rebound; }, 30000));
    EXPECT_EQ(standIn.CreateSessions, sessionsBefore + 2);
    standIn.Press(Session(kCtrlAltJ), PortalHotKeyRegistrar::TokenFor(kCtrlAltJ));
    EXPECT_TRUE(PortalStack::WaitUntil([&] { return presses == 1; }, 30000));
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
