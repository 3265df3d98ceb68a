// The portal registrar: its session's transitions as a table, then the
// registrar against the real xdg-desktop-portal front end with a back end of
// the tests' own behind it, for the answers and the approvals a real desktop
// will not give on demand, counted.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "PortalStandIn.h"
#include "platform/wayland/PortalHotKeyRegistrar.h"
#include "platform/wayland/PortalSession.h"
#include "platform/wayland/PortalTrigger.h"

namespace vantroo {
namespace {

using testing::PortalStack;
using testing::PortalStandIn;

// ---- the transitions ----------------------------------------------------------

TEST(PortalSessionMachine, Transitions)
{
    using S = PortalStage;
    using E = PortalEvent::Kind;
    using A = PortalAction::Kind;
    const PortalAction deliverListed{A::Deliver, true};
    const PortalAction deliverUnlisted{A::Deliver, false};
    const PortalFacts owed{true, false, false};
    const PortalFacts owedNothingToSend{true, true, false};
    const PortalFacts settled{false, false, false};
    const PortalFacts kde{false, false, true};
    struct Case {
        const char* name;
        PortalSession from;
        PortalEvent event;
        PortalFacts facts;
        PortalSession to;
        std::vector<PortalAction> actions;
    };
    const PortalSession served{S::NoSession, false, true};
    const auto in = [](PortalSession session, S stage) {
        session.Stage = stage;
        return session;
    };
    const auto withSession = [](PortalSession session) {
        session.HasSession = true;
        return session;
    };
    const Case cases[] = {
        // Naming Vantroo and asking what the portal offers.
        {"registered", {S::Registering}, {E::Registered, true}, settled,
         {S::Probing, false, false, true}, {{A::Probe}}},
        {"no registry", {S::Registering}, {E::Registered}, settled, {S::Probing}, {{A::Probe}}},
        {"a change waits for the portal's word", {S::Registering}, {E::Review}, owed, {S::Registering}, {}},
        {"no global shortcuts", {S::Probing}, {E::Probed, false}, settled, {S::CannotServe}, {{A::GiveUp, false, false, false}}},
        {"the id refused", {S::Probing, false, false, true, true}, {E::Probed, true}, settled,
         {S::CannotServe, false, false, true, true}, {{A::GiveUp, false, false, true}}},
        {"offered", {S::Probing}, {E::Probed, true}, settled, {S::NoSession}, {}},
        {"offered after a restart: the old sessions go first", {S::Probing, false, true, false, false, true},
         {E::Probed, true}, settled, {S::Closing, false, true, false, false, true}, {{A::CloseStale}}},
        // Binding.
        {"a set to bind", served, {E::Review}, owed, withSession(in(served, S::Creating)), {{A::Create}}},
        {"no empty bind", served, {E::Review}, owedNothingToSend, served, {}},
        {"nothing new", served, {E::Review}, settled, served, {}},
        {"no session, never served", withSession(PortalSession{S::Creating}), {E::Created, false}, settled,
         {S::CannotServe}, {{A::GiveUp, false, false, true}}},
        {"no session after serving", withSession(in(served, S::Creating)), {E::Created, false}, settled, served,
         {deliverUnlisted}},
        {"bound as the session was made (Plasma 5.27)", withSession(PortalSession{S::Creating}),
         {E::Created, true, false, true}, settled, withSession(in(served, S::Ready)), {deliverListed}},
        {"bound as made, KDE's service asked", withSession(PortalSession{S::Creating}), {E::Created, true, false, true},
         kde, withSession(in(served, S::Checking)), {{A::CheckHeld}}},
        {"a first session of a front end with the registry", withSession(PortalSession{S::Creating, false, false, true}),
         {E::Created, true}, settled, withSession(PortalSession{S::Listing, false, false, true}), {{A::List}}},
        {"made", withSession(in(served, S::Creating)), {E::Created, true}, settled, withSession(in(served, S::Binding)),
         {{A::Bind}}},
        {"the first session lists nothing", withSession(PortalSession{S::Listing, false, false, true}), {E::Listed, false},
         settled, {S::CannotServe, false, false, true}, {{A::CloseSession}, {A::GiveUp, false, false, true}}},
        {"the first session lists", withSession(PortalSession{S::Listing, false, false, true}), {E::Listed, true},
         settled, withSession(PortalSession{S::Binding, false, true, true}), {{A::Bind}}},
        {"a change during a bind waits for its answer", withSession(in(served, S::Binding)), {E::Review}, owed,
         withSession(in(served, S::Binding)), {}},
        {"bound, however late", withSession(in(served, S::Binding)), {E::BindAnswered, false, false, true}, settled,
         withSession(in(served, S::Ready)), {deliverListed}},
        {"bound, KDE's service asked", withSession(in(served, S::Binding)), {E::BindAnswered, false, false, true}, kde,
         withSession(in(served, S::Checking)), {{A::CheckHeld}}},
        {"a first bind fails", withSession(PortalSession{S::Binding}), {E::BindAnswered}, settled, {S::CannotServe},
         {{A::CloseSession}, {A::GiveUp, false, false, true}}},
        {"a first bind cancelled: the user's answer", withSession(PortalSession{S::Binding}), {E::BindAnswered, true},
         settled, withSession(in(served, S::Closing)), {deliverUnlisted, {A::CloseSession}}},
        {"cancelled: answered, then the session goes", withSession(in(served, S::Binding)), {E::BindAnswered}, settled,
         withSession(in(served, S::Closing)), {deliverUnlisted, {A::CloseSession}}},
        {"the user asks again over an open dialog", withSession(in(served, S::Binding)), {E::AskAgain}, settled,
         [&] {
             PortalSession next = withSession(in(served, S::Closing));
             next.AnswerAll = true;
             return next;
         }(),
         {{A::Abandon}, {A::CloseSession}}},
        {"KDE's service answered", withSession(in(served, S::Checking)), {E::Checked}, kde,
         withSession(in(served, S::Ready)), {deliverListed}},
        {"every owner answered after a return", [&] {
             PortalSession from = withSession(in(served, S::Checking));
             from.AnswerAll = true;
             return from;
         }(),
         {E::Checked}, kde, withSession(in(served, S::Ready)), {{A::Deliver, true, true}}},
        // Changes of a bound set, and the user's word.
        {"a changed set: the old session goes first", withSession(in(served, S::Ready)), {E::Review}, owed,
         withSession(in(served, S::Closing)), {{A::CloseSession}}},
        {"unchanged", withSession(in(served, S::Ready)), {E::Review}, settled, withSession(in(served, S::Ready)), {}},
        {"asked again", withSession(in(served, S::Ready)), {E::AskAgain}, settled,
         [&] {
             PortalSession next = withSession(in(served, S::Closing));
             next.AnswerAll = true;
             return next;
         }(),
         {{A::CloseSession}}},
        {"closed", withSession(in(served, S::Closing)), {E::Closed}, settled, served, {}},
        {"a change while closing waits", withSession(in(served, S::Closing)), {E::Review}, owed,
         withSession(in(served, S::Closing)), {}},
        // The portal's comings and goings.
        {"gone while bound", withSession(in(served, S::Ready)), {E::PortalGone}, settled,
         [&] {
             PortalSession next = in(served, S::PortalGone);
             next.Stale = true;
             return next;
         }(),
         {{A::Forget}}},
        {"gone during a bind", withSession(in(served, S::Binding)), {E::PortalGone}, settled,
         [&] {
             PortalSession next = in(served, S::PortalGone);
             next.Stale = true;
             return next;
         }(),
         {{A::Forget}}},
        {"back", in(served, S::PortalGone), {E::PortalBack}, settled,
         [&] {
             PortalSession next = in(served, S::Registering);
             next.AnswerAll = true;
             return next;
         }(),
         {{A::Register}}},
        {"replaced without a gap", withSession(in(served, S::Ready)), {E::PortalBack}, settled,
         [&] {
             PortalSession next = in(served, S::Registering);
             next.Stale = true;
             next.AnswerAll = true;
             return next;
         }(),
         {{A::Forget}, {A::Register}}},
        {"cannot serve stays so", {S::CannotServe}, {E::PortalBack}, owed, {S::CannotServe}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PortalStep step = StepPortalSession(c.from, c.event, c.facts);
        EXPECT_EQ(PortalStageName(step.Next.Stage), std::string(PortalStageName(c.to.Stage)));
        EXPECT_EQ(step.Next, c.to);
        EXPECT_EQ(step.Actions, c.actions);
    }
}

// ---- the registrar against the front end ---------------------------------------

constexpr HotKeyCombination kCtrlAltK{kModControl | kModAlt, 0x4B};
constexpr HotKeyCombination kCtrlAltJ{kModControl | kModAlt, 0x4A};
constexpr HotKeyCombination kCtrlAltL{kModControl | kModAlt, 0x4C};
constexpr HotKeyCombination kCtrlAltM{kModControl | kModAlt, 0x4D};

QString Trigger(HotKeyCombination combination) { return QString::fromStdString(XdgTriggerOf(combination)); }
QString Id(HotKeyCombination combination) { return PortalHotKeyRegistrar::IdFor(combination); }

using Answers = std::map<int, std::vector<BindingAnswer>>;

struct PortalRegistrar : ::testing::Test {
    PortalStack stack;
    PortalStandIn& standIn = *stack.StandIn;
    std::chrono::steady_clock::time_point now{};
    std::unique_ptr<PortalHotKeyRegistrar> registrar;
    int owners[8] = {};
    int presses[8] = {};
    Answers answers;  // by owner, in order
    int cannotServe = 0;
    bool offered = false;

    void Make()
    {
        answers.clear();
        registrar = std::make_unique<PortalHotKeyRegistrar>(*stack.ClientBus, nullptr, QString(), [this] { return now; });
        registrar->SetCannotServeHandler([this](const std::string&, bool isOffered) {
            ++cannotServe;
            offered = isOffered;
        });
        registrar->SetHandlers(
            [this](const void* owner) { ++presses[static_cast<const int*>(owner) - owners]; },
            [this](const void* owner, const BindingAnswer& answer) {
                answers[int(static_cast<const int*>(owner) - owners)].push_back(answer);
            });
    }
    void Request(const std::vector<std::pair<int, HotKeyCombination>>& set)
    {
        std::vector<BindingRequest> requests;
        for (const auto& [owner, combination] : set)
            requests.push_back({&owners[owner], combination, "/folder/" + std::to_string(owner)});
        const Answers before = answers;
        registrar->Request(requests);
        EXPECT_EQ(answers, before) << "answered from inside Request";
    }
    // The last answer an owner got, once it has one more than it had.
    bool AnsweredAgain(int owner, std::size_t count)
    {
        return PortalStack::WaitUntil([&] { return answers[owner].size() > count; }, 30000);
    }
    BindingAnswer Last(int owner) { return answers[owner].empty() ? BindingAnswer{} : answers[owner].back(); }
    // Runs the event loop a while: what would follow by itself happens.
    void Settle() { PortalStack::WaitUntil([] { return false; }, 300); }
    bool PressUntilHeard(int owner, const QString& session, const QString& id, const QVariantMap& options = {})
    {
        const int before = presses[owner];
        standIn.Press(session, id, true, options);
        return PortalStack::WaitUntil([&] { return presses[owner] > before; }, 30000);
    }
    bool AtRest()
    {
        return PortalStack::WaitUntil([&] { return registrar->Stage() == PortalStage::Ready ||
                                                   registrar->Stage() == PortalStage::NoSession; }, 30000);
    }
};

// The whole set in one session, each press reaching its own owner once; a
// second owner of one combination is refused without asking.
TEST_F(PortalRegistrar, OneSessionHoldsTheWholeSetAndEachPressReachesItsOwner)
{
    Make();
    Request({{0, kCtrlAltK}, {1, kCtrlAltJ}, {2, kCtrlAltL}, {3, kCtrlAltK}});
    for (int owner = 0; owner < 4; ++owner)
        ASSERT_TRUE(AnsweredAgain(owner, 0)) << owner;
    for (int owner = 0; owner < 3; ++owner)
        EXPECT_EQ(Last(owner), BindingAnswer::Bound()) << owner;
    EXPECT_EQ(Last(3), BindingAnswer::Refused());
    EXPECT_EQ(standIn.CreateSessions, 1);
    EXPECT_EQ(standIn.BindCalls, 1);
    const QString session = standIn.LastSession;
    EXPECT_EQ(standIn.Sessions[session], (QStringList{Id(kCtrlAltK), Id(kCtrlAltJ), Id(kCtrlAltL)}));
    EXPECT_FALSE(registrar->AsksForApproval());

    standIn.Emit("Activated", session, Id(kCtrlAltJ));
    standIn.Emit("Activated", session, Id(kCtrlAltJ));  // a held key's repeat
    standIn.Emit("Deactivated", session, Id(kCtrlAltJ));
    standIn.Press(session, "another_id");
    ASSERT_TRUE(PressUntilHeard(0, session, Id(kCtrlAltK)));
    EXPECT_EQ(presses[1], 1);
    EXPECT_EQ(presses[2], 0);
    EXPECT_EQ(presses[3], 0);

    // The same set again: nothing sent, nobody answered.
    const int sent = registrar->RequestsSent();
    Request({{0, kCtrlAltK}, {1, kCtrlAltJ}, {2, kCtrlAltL}, {3, kCtrlAltK}});
    Settle();
    EXPECT_EQ(registrar->RequestsSent(), sent);
    for (int owner = 0; owner < 4; ++owner)
        EXPECT_EQ(answers[owner].size(), 1u) << owner;
}

// New, Edit and Delete bind the whole set again in a new session, made once
// the old one is closed (GNOME 48 keeps a held key with the session that
// holds it, and drops it when that session closes); owners unchanged are not
// answered again.
TEST_F(PortalRegistrar, EachChangeOfTheSetBindsItWholeInANewSessionOnceTheOldIsClosed)
{
    Make();
    Request({{0, kCtrlAltK}, {1, kCtrlAltJ}});
    ASSERT_TRUE(AnsweredAgain(1, 0));
    const QString first = standIn.LastSession;

    Request({{0, kCtrlAltK}, {1, kCtrlAltJ}, {2, kCtrlAltL}});  // New
    ASSERT_TRUE(AnsweredAgain(2, 0));
    EXPECT_EQ(Last(2), BindingAnswer::Bound());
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
    Request({{0, kCtrlAltK}, {1, kCtrlAltJ}, {2, kCtrlAltM}});
    ASSERT_TRUE(AnsweredAgain(2, 1));
    EXPECT_EQ(standIn.BindCalls, binds + 1);
    EXPECT_EQ(standIn.Sessions[standIn.LastSession], (QStringList{Id(kCtrlAltK), Id(kCtrlAltJ), Id(kCtrlAltM)}));

    // Delete: the rest is bound.
    Request({{1, kCtrlAltJ}, {2, kCtrlAltM}});
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return standIn.BindCalls == binds + 2; }, 30000));
    ASSERT_TRUE(AtRest());
    Settle();
    EXPECT_EQ(standIn.Sessions.size(), 1u);
    EXPECT_EQ(standIn.Sessions[standIn.LastSession], (QStringList{Id(kCtrlAltJ), Id(kCtrlAltM)}));
    EXPECT_EQ(standIn.BindCalls, binds + 2);
    EXPECT_EQ(standIn.MostSessionsOpen, 1u);
    EXPECT_EQ(answers[0].size(), 1u);
    EXPECT_EQ(answers[1].size(), 1u);

    // Two owners swap their keys: the session holds both already.
    const int sent = registrar->RequestsSent();
    Request({{1, kCtrlAltM}, {2, kCtrlAltJ}});
    ASSERT_TRUE(AnsweredAgain(1, 1));
    ASSERT_TRUE(AnsweredAgain(2, 2));
    EXPECT_EQ(Last(1), BindingAnswer::Bound());
    EXPECT_EQ(registrar->RequestsSent(), sent);
    ASSERT_TRUE(PressUntilHeard(1, standIn.LastSession, Id(kCtrlAltM)));
}

// What the answer lists decides, whatever its code. Without a list, a change
// binds nothing and its session took the keys before with it: the new key is
// not approved and not asked again, the key before is bound again once.
TEST_F(PortalRegistrar, TheAnswersListDecidesWhateverTheCode)
{
    const struct {
        const char* name;
        PortalStandIn::Answer answer;
        BindingAnswer expected;
        int binds;  // for the change, with the one binding the key before again
    } cases[] = {
        {"2 with the list (GNOME 48)", {2, "=", false, true}, BindingAnswer::Bound(), 1},
        {"0 with the list", {0, "="}, BindingAnswer::Bound(), 1},
        {"cancelled (KDE)", {1, "="}, BindingAnswer::NotApproved(), 2},
        {"2 without a list (GNOME's cancel)", {2, "="}, BindingAnswer::NotApproved(), 2},
        {"the back end fails", {0, "=", false, false, true}, BindingAnswer::NotApproved(), 2},
        {"listed without a trigger beside one bound", {0, ""}, BindingAnswer::Refused(), 1},
        {"listed, another combination", {0, "Meta+D"}, BindingAnswer::Bound("Meta+D"), 1},
        {"listed, the same keys as GNOME 51 says them", {0, "Press <Control><Alt>k"}, BindingAnswer::Bound(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.Answers.clear();
        Make();
        Request({{0, kCtrlAltJ}});
        ASSERT_TRUE(AnsweredAgain(0, 0));
        ASSERT_EQ(Last(0), BindingAnswer::Bound());
        standIn.Answers[Trigger(kCtrlAltK)] = c.answer;
        const int binds = standIn.BindCalls;
        const int sessions = standIn.CreateSessions;
        Request({{0, kCtrlAltJ}, {1, kCtrlAltK}});
        ASSERT_TRUE(AnsweredAgain(1, 0));
        EXPECT_EQ(Last(1), c.expected);
        ASSERT_TRUE(PortalStack::WaitUntil([&] { return standIn.BindCalls == binds + c.binds; }, 30000));
        ASSERT_TRUE(AtRest());
        Settle();
        // Not asked again by itself; the key before works, answered once.
        EXPECT_EQ(standIn.BindCalls, binds + c.binds);
        EXPECT_EQ(standIn.CreateSessions, sessions + c.binds);
        EXPECT_EQ(answers[0].size(), 1u);
        EXPECT_EQ(answers[1].size(), 1u);
        EXPECT_TRUE(standIn.Sessions[standIn.LastSession].contains(Id(kCtrlAltJ)));
        // A press of the new key, then of the old: once the second is heard,
        // the first was handled.
        standIn.Press(standIn.LastSession, Id(kCtrlAltK));
        ASSERT_TRUE(PressUntilHeard(0, standIn.LastSession, Id(kCtrlAltJ)));
        EXPECT_EQ(presses[1], c.expected.What == BindingAnswer::State::Bound ? 1 : 0);
        presses[1] = 0;
        registrar.reset();
    }
}

// A dialog answered after ten minutes is honoured, and nothing asked it
// again meanwhile; a change made while it was open is bound once, after it.
TEST_F(PortalRegistrar, ALateApprovalIsHonouredAndAChangeMeanwhileIsBoundOnceAfterIt)
{
    standIn.AsksForNewIds = true;
    Make();
    standIn.Answers[Trigger(kCtrlAltK)] = {0, "=", true};
    Request({{0, kCtrlAltK}});
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return standIn.Unanswered.size() == 1; }, 30000));
    now += std::chrono::minutes(10);
    Request({{0, kCtrlAltK}, {1, kCtrlAltJ}});  // New, while the dialog is open
    Settle();
    EXPECT_EQ(registrar->Stage(), PortalStage::Binding);
    EXPECT_EQ(standIn.CreateSessions, 1);
    EXPECT_EQ(standIn.BindCalls, 1);
    EXPECT_TRUE(answers.empty());

    standIn.Answers.clear();
    standIn.AnswerUnanswered();
    ASSERT_TRUE(AnsweredAgain(0, 0));
    EXPECT_EQ(Last(0), BindingAnswer::Bound());
    EXPECT_TRUE(registrar->AsksForApproval());
    ASSERT_TRUE(AnsweredAgain(1, 0));
    EXPECT_EQ(Last(1), BindingAnswer::Bound());
    ASSERT_TRUE(AtRest());
    Settle();
    EXPECT_EQ(standIn.CreateSessions, 2);
    EXPECT_EQ(standIn.BindCalls, 2);
    EXPECT_EQ(standIn.Dialogs, 2);
    EXPECT_EQ(answers[0].size(), 1u);
    ASSERT_TRUE(PressUntilHeard(0, standIn.LastSession, Id(kCtrlAltK)));
}

// A cancelled dialog marks its keys, asks nothing more by itself and makes
// no further sessions; the user's word asks once more.
TEST_F(PortalRegistrar, ACancelledDialogIsNotApprovedAndMakesNoFurtherSessions)
{
    standIn.AsksForNewIds = true;
    Make();
    standIn.Answers[Trigger(kCtrlAltK)] = {1, "="};
    standIn.Answers[Trigger(kCtrlAltJ)] = {1, "="};
    Request({{0, kCtrlAltK}, {1, kCtrlAltJ}});
    ASSERT_TRUE(AnsweredAgain(0, 0));
    ASSERT_TRUE(AnsweredAgain(1, 0));
    EXPECT_EQ(Last(0), BindingAnswer::NotApproved());
    EXPECT_EQ(Last(1), BindingAnswer::NotApproved());
    ASSERT_TRUE(AtRest());
    Settle();
    EXPECT_EQ(standIn.CreateSessions, 1);
    EXPECT_EQ(standIn.BindCalls, 1);
    EXPECT_EQ(standIn.Dialogs, 1);
    EXPECT_TRUE(standIn.Sessions.empty());

    // Another change does not ask about them again.
    Request({{0, kCtrlAltK}, {1, kCtrlAltJ}, {2, kCtrlAltL}});
    ASSERT_TRUE(AnsweredAgain(2, 0));
    EXPECT_EQ(Last(2), BindingAnswer::Bound());
    EXPECT_EQ(standIn.Sessions[standIn.LastSession], QStringList{Id(kCtrlAltL)});
    EXPECT_EQ(standIn.Dialogs, 2);

    // The user's word: the set once more, every owner answered anew.
    standIn.Answers.clear();
    const int binds = standIn.BindCalls;
    registrar->AskAgain();
    ASSERT_TRUE(AnsweredAgain(0, 0 + 1));
    ASSERT_TRUE(AnsweredAgain(2, 1));
    EXPECT_EQ(Last(0), BindingAnswer::Bound());
    EXPECT_EQ(Last(1), BindingAnswer::Bound());
    ASSERT_TRUE(AtRest());
    Settle();
    EXPECT_EQ(standIn.BindCalls, binds + 1);
}

// The user asks again over a dialog that never answered: that bind is given
// up and the set asked for once; the old one answering late changes nothing.
TEST_F(PortalRegistrar, AskingAgainOverAnUnansweredDialogBindsOnce)
{
    Make();
    standIn.Answers[Trigger(kCtrlAltK)] = {0, "=", true};
    Request({{0, kCtrlAltK}});
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return standIn.Unanswered.size() == 1; }, 30000));
    standIn.Answers.clear();
    registrar->AskAgain();
    ASSERT_TRUE(AnsweredAgain(0, 0));
    EXPECT_EQ(Last(0), BindingAnswer::Bound());
    EXPECT_EQ(standIn.BindCalls, 2);
    standIn.AnswerUnanswered();
    Settle();
    EXPECT_EQ(answers[0].size(), 1u);
    EXPECT_EQ(standIn.BindCalls, 2);
    ASSERT_TRUE(PressUntilHeard(0, standIn.LastSession, Id(kCtrlAltK)));
}

// Hyprland's portal answers every bind with empty triggers and binds no key
// itself: the user binds them in Hyprland's configuration. Unknown there,
// and the presses that come are taken; not asked again. Where KDE's
// shortcut service runs, an empty trigger is KDE's refusal.
TEST_F(PortalRegistrar, EmptyTriggersForEveryKeyAreUnknownUnlessTheDesktopBindsKeysItself)
{
    for (bool kde : {false, true}) {
        SCOPED_TRACE(kde ? "KDE's shortcut service on the bus" : "Hyprland");
        presses[0] = presses[1] = 0;
        // A name only: what it is asked fails, as a service that knows
        // nothing of Vantroo would answer.
        if (kde) {
            ASSERT_TRUE(stack.StandInBus->registerService("org.kde.kglobalaccel"));
        }
        Make();
        standIn.Answers[Trigger(kCtrlAltK)] = {0, ""};
        standIn.Answers[Trigger(kCtrlAltJ)] = {0, ""};
        const int binds = standIn.BindCalls;
        Request({{0, kCtrlAltK}, {1, kCtrlAltJ}});
        ASSERT_TRUE(AnsweredAgain(0, 0));
        ASSERT_TRUE(AnsweredAgain(1, 0));
        const BindingAnswer expected = kde ? BindingAnswer::Refused() : BindingAnswer::Unknown();
        EXPECT_EQ(Last(0), expected);
        EXPECT_EQ(Last(1), expected);
        standIn.Press(standIn.LastSession, Id(kCtrlAltK));
        standIn.Press(standIn.LastSession, Id(kCtrlAltJ));
        if (!kde) {
            ASSERT_TRUE(PortalStack::WaitUntil([&] { return presses[0] == 1 && presses[1] == 1; }, 30000));
        }
        ASSERT_TRUE(AtRest());
        Settle();
        EXPECT_EQ(standIn.BindCalls, binds + 1);
        EXPECT_EQ(presses[0] + presses[1], kde ? 0 : 2);
        registrar.reset();
    }
}

// GNOME's back end always asks before it binds ids it has not stored: known
// from the bus before any bind. (A late answer teaches it elsewhere: see
// the late approval.)
TEST_F(PortalRegistrar, AsksForApprovalWhereGnomesBackEndServes)
{
    ASSERT_TRUE(stack.StandInBus->registerService("org.freedesktop.impl.portal.desktop.gnome"));
    Make();
    Request({{0, kCtrlAltK}});
    ASSERT_TRUE(AnsweredAgain(0, 0));
    EXPECT_TRUE(registrar->AsksForApproval());
}

// Plasma 5.27 binds while the session is made, and names its store after
// the session's token: the same token every time.
TEST_F(PortalRegistrar, ADesktopThatBindsWhileTheSessionIsMadeGetsTheSetThere)
{
    standIn.BindOnCreate = true;
    Make();
    Request({{0, kCtrlAltK}, {1, kCtrlAltJ}});
    ASSERT_TRUE(AnsweredAgain(1, 0));
    Request({{0, kCtrlAltK}, {1, kCtrlAltJ}, {2, kCtrlAltL}});
    ASSERT_TRUE(AnsweredAgain(2, 0));
    EXPECT_EQ(Last(2), BindingAnswer::Bound());
    EXPECT_EQ(standIn.CreateSessions, 2);
    EXPECT_EQ(standIn.BindCalls, 0);
    EXPECT_TRUE(standIn.LastSession.endsWith("/vantroo"));
    ASSERT_TRUE(PressUntilHeard(0, standIn.LastSession, Id(kCtrlAltK)));
}

TEST_F(PortalRegistrar, ThePressCarriesTheDesktopsActivationToken)
{
    Make();
    std::string seen = "none";
    registrar->SetHandlers([&](const void*) { seen = registrar->PressActivationToken(); },
                           [&](const void* owner, const BindingAnswer& answer) {
                               answers[int(static_cast<const int*>(owner) - owners)].push_back(answer);
                           });
    Request({{0, kCtrlAltK}});
    ASSERT_TRUE(AnsweredAgain(0, 0));
    standIn.Press(standIn.LastSession, Id(kCtrlAltK), true, {{"activation_token", QString("token-1")}});
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return seen != "none"; }, 30000));
    EXPECT_EQ(seen, "token-1");
    EXPECT_EQ(registrar->PressActivationToken(), "");  // only while the press is handled
    seen = "none";
    standIn.Press(standIn.LastSession, Id(kCtrlAltK));
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return seen != "none"; }, 30000));
    EXPECT_EQ(seen, "");
}

// After the portal restarts, the set is bound again and every owner is
// answered anew, also one whose bind the portal took with it; presses come
// from the new session.
TEST_F(PortalRegistrar, AfterThePortalRestartsTheSetIsBoundAgainAndEveryOwnerAnswered)
{
    for (bool duringABind : {false, true}) {
        SCOPED_TRACE(duringABind ? "during a bind" : "with the set bound");
        standIn.Answers.clear();
        Make();
        Request({{0, kCtrlAltK}});
        ASSERT_TRUE(AnsweredAgain(0, 0));
        if (duringABind)
            standIn.Answers[Trigger(kCtrlAltJ)] = {0, "=", true};
        Request({{0, kCtrlAltK}, {1, kCtrlAltJ}});
        if (duringABind) {
            ASSERT_TRUE(PortalStack::WaitUntil([&] { return standIn.Unanswered.size() == 1; }, 30000));
        } else {
            ASSERT_TRUE(AnsweredAgain(1, 0));
        }
        const std::size_t before[2] = {answers[0].size(), answers[1].size()};
        const int sessions = standIn.CreateSessions;
        standIn.Answers.clear();
        standIn.Unanswered.clear();

        stack.StopFrontEnd();
        ASSERT_TRUE(stack.StartFrontEnd());
        ASSERT_TRUE(AnsweredAgain(0, before[0]));
        ASSERT_TRUE(AnsweredAgain(1, before[1]));
        EXPECT_EQ(Last(0), BindingAnswer::Bound());
        EXPECT_EQ(Last(1), BindingAnswer::Bound());
        EXPECT_EQ(standIn.CreateSessions, sessions + 1);
        ASSERT_TRUE(PressUntilHeard(1, standIn.LastSession, Id(kCtrlAltJ)));
        Settle();
        EXPECT_EQ(answers[0].size(), before[0] + 1);
        registrar.reset();
    }
}

// The portal does not serve: told once, no owner answered, nothing more sent.
TEST_F(PortalRegistrar, APortalThatCannotServeIsToldOnceWithoutAnswers)
{
    const struct {
        const char* name;
        bool frontEnd;
        bool expectedOffered;
    } cases[] = {{"no portal on the bus", false, false}, {"a first bind that fails", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cannotServe = 0;
        if (!c.frontEnd)
            stack.StopFrontEnd();
        standIn.Answers[Trigger(kCtrlAltK)] = {0, "=", false, false, true};
        Make();
        Request({{0, kCtrlAltK}});
        ASSERT_TRUE(PortalStack::WaitUntil([&] { return cannotServe > 0; }, 30000));
        const int sent = registrar->RequestsSent();
        Request({{0, kCtrlAltK}, {1, kCtrlAltJ}});
        Settle();
        EXPECT_EQ(cannotServe, 1);
        EXPECT_EQ(offered, c.expectedOffered);
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(registrar->RequestsSent(), sent);
        EXPECT_EQ(registrar->Stage(), PortalStage::CannotServe);
        registrar.reset();
        if (!c.frontEnd) {
            ASSERT_TRUE(stack.StartFrontEnd());
        }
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
