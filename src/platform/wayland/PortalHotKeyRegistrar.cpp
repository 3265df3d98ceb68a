#include "platform/wayland/PortalHotKeyRegistrar.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "platform/wayland/KdeShortcutHolder.h"
#include "platform/wayland/PortalTrigger.h"

namespace vantroo {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// Two session tokens that take turns, so a new session's path is never that
// of the old one, which a back end may still be closing.
const QString kTokens[2] = {QStringLiteral("vantroo"), QStringLiteral("vantroo_2")};
// A bind of ids the desktop had not bound, answered this late, was a
// person's answer to a dialog.
constexpr std::chrono::milliseconds kAnsweredByAPerson{1500};

void Log(const std::string& line)
{
    std::fprintf(stderr, "vantroo: %s\n", line.c_str());
}

// The session and the shortcut's id of an Activated or Deactivated signal.
bool ShortcutOfSignal(const QDBusMessage& message, QString* session, QString* id)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2)
        return false;
    *session = arguments[0].value<QDBusObjectPath>().path();
    *id = arguments[1].toString();
    return true;
}

bool NotBound(const BindingAnswer& answer)
{
    return answer.What == BindingAnswer::State::Refused || answer.What == BindingAnswer::State::NotApproved;
}

PortalEvent EventOf(PortalEvent::Kind kind, bool ok = false, bool refused = false, bool listed = false)
{
    return {kind, ok, refused, listed};
}

}  // namespace

PortalHotKeyRegistrar::PortalHotKeyRegistrar(QDBusConnection bus, const IKeyLabels* labels, QString applicationId,
                                             Clock clock)
    : FBus(std::move(bus)),
      FLabels(labels),
      FApplicationId(std::move(applicationId)),
      FClock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      FRequests(FBus),
      FKde(FBus)
{
    // Naming Vantroo comes before any other portal call on the connection.
    SendRegister();
    // Only the portal's own signals: QtDBus matches the sender to the
    // name's current owner.
    FBus.connect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                 SLOT(OnActivated(QDBusMessage)));
    FBus.connect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Deactivated"), this,
                 SLOT(OnDeactivated(QDBusMessage)));
    FBus.connect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("ShortcutsChanged"),
                 this, SLOT(OnShortcutsChanged(QDBusMessage)));
    FWatcher = std::make_unique<QDBusServiceWatcher>(kPortalService, FBus,
                                                     QDBusServiceWatcher::WatchForOwnerChange);
    connect(FWatcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            &PortalHotKeyRegistrar::OnPortalOwnerChanged);
}

PortalHotKeyRegistrar::~PortalHotKeyRegistrar()
{
    if (FSession.Stage == PortalStage::Binding)
        FRequests.Abandon(FOpen.BindRequest);
    FRequests.CloseSession(FOpen.Path);
}

QString PortalHotKeyRegistrar::IdFor(HotKeyCombination combination)
{
    return QStringLiteral("vantroo_%1").arg(ShortCutOfCombination(combination));
}

// ---- the contract -------------------------------------------------------------

void PortalHotKeyRegistrar::SetHandlers(PressHandler onPress, AnswerHandler onAnswer)
{
    FOnPress = std::move(onPress);
    FOnAnswer = std::move(onAnswer);
}

void PortalHotKeyRegistrar::Request(const std::vector<BindingRequest>& set)
{
    std::vector<Wanted> next;
    std::vector<std::pair<const void*, BindingAnswer>> answers;
    for (const BindingRequest& request : set) {
        const bool duplicate = std::any_of(next.begin(), next.end(), [&request](const Wanted& earlier) {
            return earlier.Request.Combination == request.Combination;
        });
        const bool sendable = !duplicate && request.Combination.Vk != 0 && !XdgTriggerOf(request.Combination).empty();
        const auto kept = std::find_if(FWanted.begin(), FWanted.end(), [&request](const Wanted& wanted) {
            return wanted.Request.Owner == request.Owner && wanted.Request.Combination == request.Combination;
        });
        if (kept != FWanted.end() && kept->Sendable == sendable) {
            next.push_back(*kept);
            next.back().Request.Name = request.Name;
            continue;
        }
        Wanted wanted;
        wanted.Request = request;
        wanted.Id = IdFor(request.Combination);
        wanted.Sendable = sendable;
        const bool inSession = std::any_of(FOpen.Asked.begin(), FOpen.Asked.end(), [&wanted](const auto& asked) {
            return asked.first == wanted.Id;
        });
        if (!sendable) {
            // Refused without asking the desktop: a key it cannot name, or
            // one an owner earlier in the set holds.
            wanted.Answer = BindingAnswer::Refused();
        } else if (inSession && FSession.Stage == PortalStage::Ready && FOpen.Answers.count(wanted.Id)) {
            // The session holds it already (two owners swapped their keys).
            wanted.Answer = FOpen.Answers.at(wanted.Id);
        }
        if (wanted.Answer)
            answers.emplace_back(request.Owner, *wanted.Answer);
        next.push_back(std::move(wanted));
    }
    FWanted = std::move(next);
    if (!answers.empty()) {
        // Never from inside Request.
        QTimer::singleShot(0, this, [this, answers = std::move(answers)]() mutable { Answer(std::move(answers)); });
    }
    Feed(EventOf(PortalEvent::Kind::Review));
}

void PortalHotKeyRegistrar::AskAgain()
{
    for (Wanted& wanted : FWanted)
        wanted.Held = false;
    Feed(EventOf(PortalEvent::Kind::AskAgain));
}

bool PortalHotKeyRegistrar::AsksForApproval() const
{
    return FApprovalSeen || FDesktop.GnomeBackEnd || (FDesktop.Version >= 2 && !FDesktop.HyprlandBackEnd);
}

// ---- the session's life -------------------------------------------------------

void PortalHotKeyRegistrar::Feed(PortalEvent event)
{
    FEvents.push_back(event);
    if (FFeeding)
        return;
    FFeeding = true;
    while (!FEvents.empty()) {
        const PortalEvent next = FEvents.front();
        FEvents.pop_front();
        const PortalStep step = StepPortalSession(FSession, next, Facts());
        FSession = step.Next;
        for (const PortalAction& action : step.Actions)
            Run(action);
        // At rest, the set to send is looked at again: it may have changed
        // while the session was busy (coalesced into one bind now), or the
        // answers just given held some keys back.
        if (next.What != PortalEvent::Kind::Review && AtRest(FSession.Stage))
            FEvents.push_back(EventOf(PortalEvent::Kind::Review));
    }
    FFeeding = false;
}

PortalFacts PortalHotKeyRegistrar::Facts() const
{
    const QStringList toSend = IdsToSend();
    QStringList asked;
    for (const auto& [id, combination] : FOpen.Asked)
        asked << id;
    asked.sort();
    return {toSend != asked, toSend.isEmpty(), FDesktop.Kde};
}

QStringList PortalHotKeyRegistrar::IdsToSend() const
{
    QStringList ids;
    for (const Wanted& wanted : FWanted) {
        if (wanted.Sendable && !wanted.Held)
            ids << wanted.Id;
    }
    ids.sort();
    return ids;
}

void PortalHotKeyRegistrar::Run(const PortalAction& action)
{
    using Action = PortalAction::Kind;
    switch (action.What) {
    case Action::Register:
        SendRegister();
        break;
    case Action::Probe:
        SendProbe();
        break;
    case Action::CloseSession:
        FOpen.Asked.clear();
        FOpen.Answers.clear();
        FRequests.CloseSession(std::exchange(FOpen.Path, QString()),
                               WhileCurrent([this] { Feed(EventOf(PortalEvent::Kind::Closed)); }));
        break;
    case Action::CloseStale:
        CloseStaleBackEndSessions(FBus, std::exchange(FStaleSessions, {}), this,
                                  WhileCurrent([this] { Feed(EventOf(PortalEvent::Kind::Closed)); }));
        break;
    case Action::Create:
        CreateSession();
        break;
    case Action::List:
        ListShortcuts();
        break;
    case Action::Bind:
        BindShortcuts();
        break;
    case Action::Abandon:
        FRequests.Abandon(FOpen.BindRequest);
        ++FEpoch;
        break;
    case Action::CheckHeld:
        CheckHeld();
        break;
    case Action::Deliver:
        Deliver(action.Listed, action.All);
        break;
    case Action::Forget:
        FRequests.Forget();
        ++FEpoch;
        if (!FOpen.Path.isEmpty())
            FStaleSessions.push_back(FOpen.Path);
        FOpen.Path.clear();
        FOpen.Asked.clear();
        FOpen.Answers.clear();
        for (Wanted& wanted : FWanted)
            wanted.Down = false;
        break;
    case Action::GiveUp:
        if (FOnCannotServe)
            FOnCannotServe(FWhy, action.Offered);
        break;
    }
}

std::function<void()> PortalHotKeyRegistrar::WhileCurrent(std::function<void()> reply)
{
    return [this, epoch = FEpoch, reply = std::move(reply)] {
        if (epoch == FEpoch)
            reply();
    };
}

void PortalHotKeyRegistrar::SendRegister()
{
    using Kind = PortalEvent::Kind;
    if (!FBus.isConnected() || FApplicationId.isEmpty()) {
        QMetaObject::invokeMethod(this, WhileCurrent([this] { Feed(EventOf(Kind::Registered)); }), Qt::QueuedConnection);
        return;
    }
    RegisterWithHost(FBus, FApplicationId, this,
                     [this, epoch = FEpoch](HostRegistration registration, const QString& frontEnd, const std::string& error) {
                         if (epoch != FEpoch)
                             return;
                         if (frontEnd.startsWith(QLatin1Char(':')))
                             FFrontEnd = frontEnd;
                         if (registration == HostRegistration::Refused)
                             FWhy = "the desktop portal did not accept Vantroo's application id " +
                                    FApplicationId.toStdString() + " (" + error + ")";
                         Feed(EventOf(Kind::Registered, registration == HostRegistration::Registered,
                                      registration == HostRegistration::Refused));
                     });
}

void PortalHotKeyRegistrar::SendProbe()
{
    using Kind = PortalEvent::Kind;
    if (!FBus.isConnected()) {
        FWhy = "no session bus";
        QMetaObject::invokeMethod(this, WhileCurrent([this] { Feed(EventOf(Kind::Probed)); }), Qt::QueuedConnection);
        return;
    }
    ProbeGlobalShortcuts(FBus, this, [this, epoch = FEpoch](const PortalProbe& probe) {
        if (epoch != FEpoch)
            return;
        FDesktop = probe;
        if (FFrontEnd.isEmpty() && probe.FrontEnd.startsWith(QLatin1Char(':')))
            FFrontEnd = probe.FrontEnd;
        if (!probe.Offered)
            FWhy = probe.Why;
        Feed(EventOf(Kind::Probed, probe.Offered));
    });
}

PortalShortcuts PortalHotKeyRegistrar::ShortcutsOf(const std::vector<std::pair<QString, HotKeyCombination>>& set) const
{
    PortalShortcuts shortcuts;
    for (const auto& [id, combination] : set) {
        const ShortcutCode code = ShortCutOfCombination(combination);
        shortcuts.append({id,
                          {{QStringLiteral("description"),
                            QString::fromStdString("Vantroo folder shortcut " + ShortCutToText(code, FLabels))},
                           {QStringLiteral("preferred_trigger"), QString::fromStdString(XdgTriggerOf(combination))}}});
    }
    return shortcuts;
}

void PortalHotKeyRegistrar::CreateSession()
{
    FOpen.Asked.clear();
    FOpen.Answers.clear();
    for (const Wanted& wanted : FWanted) {
        if (wanted.Sendable && !wanted.Held)
            FOpen.Asked.emplace_back(wanted.Id, wanted.Request.Combination);
    }
    FOpen.Answer = {};
    // KDE names its store of the keys after the session token where the
    // application has no id (Plasma 5.27, or an id the portal does not
    // know): the same token every time there. Elsewhere the tokens take
    // turns.
    if (FTokenNamesStore || FDesktop.Kde)
        FOpen.Token = kTokens[0];
    else
        FOpen.Token = FOpen.Token == kTokens[0] ? kTokens[1] : kTokens[0];
    // Known before the answer, so that a front end that goes meanwhile
    // leaves it to be closed at the back end.
    FOpen.Path = FRequests.SessionPathFor(FOpen.Token);
    FRequests.Send(
        QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), FOpen.Token},
         // Plasma 5.27 binds only the shortcuts named here; its
         // BindShortcuts binds nothing. Later front ends drop this option,
         // and BindShortcuts serves every other desktop.
         {QStringLiteral("shortcuts"), QVariant::fromValue(ShortcutsOf(FOpen.Asked))}},
        [this, epoch = FEpoch](uint response, const QVariantMap& results) {
            if (epoch != FEpoch)
                return;
            const QString session = SessionOfAnswer(results);
            const bool made = response == kPortalSuccess && !session.isEmpty();
            if (made) {
                FOpen.Path = session;
            } else {
                FOpen.Path.clear();
                FWhy = "the desktop portal made no global-shortcuts session for Vantroo";
            }
            const auto listed = TriggersOfAnswer(results);
            const bool boundOnCreate = made && listed && std::any_of(FOpen.Asked.begin(), FOpen.Asked.end(), [&](const auto& asked) {
                                           return listed->count(asked.first) != 0;
                                       });
            if (boundOnCreate) {
                FOpen.Answer.Triggers = listed;
                FTokenNamesStore = !FSession.Registry;
            }
            Feed(EventOf(PortalEvent::Kind::Created, made, false, boundOnCreate));
        });
}

void PortalHotKeyRegistrar::ListShortcuts()
{
    FRequests.Send(QStringLiteral("ListShortcuts"), {QVariant::fromValue(QDBusObjectPath(FOpen.Path))}, {},
                   [this, epoch = FEpoch](uint, const QVariantMap& results) {
                       if (epoch != FEpoch)
                           return;
                       const bool listed = TriggersOfAnswer(results).has_value();
                       if (!listed)
                           FWhy = "the desktop portal's global shortcuts did not answer for Vantroo";
                       Feed(EventOf(PortalEvent::Kind::Listed, listed));
                   });
}

void PortalHotKeyRegistrar::BindShortcuts()
{
    FOpen.BindSent = FClock();
    FOpen.BindRequest = FRequests.Send(
        QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(FOpen.Path)), QVariant::fromValue(ShortcutsOf(FOpen.Asked)), QString()}, {},
        [this, epoch = FEpoch](uint response, const QVariantMap& results) {
            if (epoch != FEpoch)
                return;
            FOpen.Answer.Triggers = TriggersOfAnswer(results);
            NoteLateness();
            if (!FOpen.Answer.Triggers)
                FWhy = "the desktop portal could not bind Vantroo's shortcuts";
            Feed(EventOf(PortalEvent::Kind::BindAnswered, response == kPortalCancelled, false, FOpen.Answer.Triggers.has_value()));
        });
}

void PortalHotKeyRegistrar::NoteLateness()
{
    const bool asksForNew = std::any_of(FOpen.Asked.begin(), FOpen.Asked.end(), [this](const auto& asked) {
        return FStored.count(asked.first) == 0;
    });
    if (asksForNew && FClock() - FOpen.BindSent >= kAnsweredByAPerson)
        FApprovalSeen = true;
}

// KDE's shortcut service says what it holds: its portal reports the trigger
// asked for even where the service gave the key to another program.
void PortalHotKeyRegistrar::CheckHeld()
{
    // The service's component: the application's id where the portal knows
    // it, else the session token.
    QStringList components;
    if (FSession.Registry)
        components << FApplicationId << FApplicationId + QStringLiteral(".desktop");
    components << FOpen.Token;
    QStringList ids;
    if (FOpen.Answer.Triggers) {
        for (const auto& [id, trigger] : *FOpen.Answer.Triggers) {
            if (!trigger.isEmpty())
                ids << id;
        }
    }
    FKde.AskHeld(components, ids, -1, this, [this, epoch = FEpoch](const std::map<QString, QString>& held) {
        if (epoch != FEpoch)
            return;
        std::map<QString, QString>& triggers = *FOpen.Answer.Triggers;
        for (auto& [id, trigger] : triggers) {
            const auto known = held.find(id);
            if (known != held.end()) {
                trigger = known->second;
            } else if (!trigger.isEmpty()) {
                Log("KDE's shortcut service does not list " + trigger.toStdString() +
                    ", which the desktop portal reports bound: whether it works cannot be checked");
            }
        }
        // Who holds the keys it did not bind.
        std::vector<std::pair<QString, HotKeyCombination>> refused;
        for (const auto& asked : FOpen.Asked) {
            const auto trigger = triggers.find(asked.first);
            if (trigger == triggers.end() || trigger->second.isEmpty())
                refused.push_back(asked);
        }
        if (refused.empty()) {
            Feed(EventOf(PortalEvent::Kind::Checked));
            return;
        }
        auto left = std::make_shared<std::size_t>(refused.size());
        for (const auto& [id, combination] : refused) {
            AskKdeShortcutHolder(FBus, combination, this,
                                 [this, epoch = FEpoch, left, id = id](const HotKeyHolder& holder) {
                                     if (epoch != FEpoch)
                                         return;
                                     FOpen.Answer.Holders[id] = holder;
                                     if (--*left == 0)
                                         Feed(EventOf(PortalEvent::Kind::Checked));
                                 });
        }
    });
}

// ---- answers ------------------------------------------------------------------

void PortalHotKeyRegistrar::Deliver(bool listed, bool all)
{
    std::map<QString, BindingAnswer> results;
    if (listed && FOpen.Answer.Triggers) {
        const std::map<QString, QString>& triggers = *FOpen.Answer.Triggers;
        const auto isBound = [&triggers](const QString& id) {
            const auto trigger = triggers.find(id);
            return trigger != triggers.end() && !trigger->second.isEmpty();
        };
        // An empty trigger is a refusal only from a desktop that binds keys
        // itself: KDE (whose service is there to ask), or one that bound
        // others in the same answer. One that answers every key with an
        // empty trigger (Hyprland, whose user binds them in its
        // configuration) says nothing about any. An id left out of the
        // list is not bound.
        const bool bindsItself = FDesktop.Kde || std::any_of(FOpen.Asked.begin(), FOpen.Asked.end(), [&](const auto& asked) {
                                     return isBound(asked.first);
                                 });
        FStored.clear();
        for (const auto& [id, combination] : FOpen.Asked) {
            const auto trigger = triggers.find(id);
            if (isBound(id)) {
                results[id] = BindingAnswer::Bound(DifferingTrigger(combination, trigger->second.toStdString(), FLabels));
                FStored.insert(id);
            } else if (trigger == triggers.end() || bindsItself) {
                const auto holder = FOpen.Answer.Holders.find(id);
                results[id] = BindingAnswer::Refused(holder == FOpen.Answer.Holders.end() ? HotKeyHolder() : holder->second);
            } else {
                results[id] = BindingAnswer::Unknown();
            }
        }
        FOpen.Answers = results;
    } else {
        // Nothing bound, and the keys held before went with their session.
        // The desktop asked the user about the ids it had not bound: those
        // the user did not approve. The others are bound again, once: if
        // there was nothing new in this bind, they are lost.
        std::set<QString> fresh;
        for (const auto& asked : FOpen.Asked) {
            if (!FStored.count(asked.first))
                fresh.insert(asked.first);
        }
        for (const auto& asked : FOpen.Asked) {
            if (fresh.empty())
                results[asked.first] = BindingAnswer::Refused();
            else if (fresh.count(asked.first))
                results[asked.first] = BindingAnswer::NotApproved();
        }
        FOpen.Answers.clear();
    }

    std::vector<std::pair<const void*, BindingAnswer>> answers;
    for (Wanted& wanted : FWanted) {
        const auto result = wanted.Sendable ? results.find(wanted.Id) : results.end();
        if (result == results.end()) {
            // Not in this bind (held back, or not for the portal): the
            // answer in force stands, told again where everyone is told.
            if (all && wanted.Answer)
                answers.emplace_back(wanted.Request.Owner, *wanted.Answer);
            continue;
        }
        wanted.Held = NotBound(result->second);
        if (all || !wanted.Answer || *wanted.Answer != result->second)
            answers.emplace_back(wanted.Request.Owner, result->second);
        wanted.Answer = result->second;
    }
    // What the session holds from now on: not what the desktop refused;
    // nothing where it bound nothing.
    if (listed) {
        FOpen.Asked.erase(std::remove_if(FOpen.Asked.begin(), FOpen.Asked.end(),
                                    [&results](const auto& asked) { return NotBound(results.at(asked.first)); }),
                     FOpen.Asked.end());
    } else {
        FOpen.Asked.clear();
    }
    Answer(std::move(answers));
}

void PortalHotKeyRegistrar::Answer(std::vector<std::pair<const void*, BindingAnswer>> answers)
{
    for (const auto& [owner, answer] : answers) {
        // The handler may have changed the set meanwhile.
        const bool stillWanted = std::any_of(FWanted.begin(), FWanted.end(), [owner = owner, &answer](const Wanted& w) {
            return w.Request.Owner == owner && w.Answer == answer;
        });
        if (!stillWanted || !FOnAnswer)
            continue;
        const AnswerHandler onAnswer = FOnAnswer;
        onAnswer(owner, answer);
    }
}

// ---- presses and the portal's comings and goings -----------------------------

PortalHotKeyRegistrar::Wanted* PortalHotKeyRegistrar::FindById(const QString& id)
{
    for (Wanted& wanted : FWanted) {
        if (wanted.Sendable && wanted.Id == id)
            return &wanted;
    }
    return nullptr;
}

void PortalHotKeyRegistrar::OnActivated(const QDBusMessage& message)
{
    QString session, id;
    if (!ShortcutOfSignal(message, &session, &id) || session.isEmpty() || session != FOpen.Path)
        return;
    const bool inSession = std::any_of(FOpen.Asked.begin(), FOpen.Asked.end(), [&id](const auto& asked) { return asked.first == id; });
    Wanted* wanted = FindById(id);
    if (!wanted || !inSession || wanted->Held)
        return;
    // Held keys repeat Activated on some desktops: one press, one call.
    if (std::exchange(wanted->Down, true) || !FOnPress)
        return;
    // The desktop's token for bringing a window to the front (portal 1.19
    // and later), for whatever the press opens.
    const QList<QVariant> arguments = message.arguments();
    const QVariantMap options = arguments.size() > 3 ? qdbus_cast<QVariantMap>(arguments[3]) : QVariantMap();
    FPressToken = options.value(QStringLiteral("activation_token")).toString().toStdString();
    const PressHandler onPress = FOnPress;
    onPress(wanted->Request.Owner);
    FPressToken.clear();
}

void PortalHotKeyRegistrar::OnDeactivated(const QDBusMessage& message)
{
    QString session, id;
    if (!ShortcutOfSignal(message, &session, &id))
        return;
    if (Wanted* wanted = FindById(id))
        wanted->Down = false;
}

// The user changed a key in the desktop's settings.
void PortalHotKeyRegistrar::OnShortcutsChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || FOpen.Path.isEmpty() || arguments[0].value<QDBusObjectPath>().path() != FOpen.Path)
        return;
    std::vector<std::pair<const void*, BindingAnswer>> answers;
    for (const auto& [id, trigger] : TriggersOfList(arguments[1])) {
        Wanted* wanted = FindById(id);
        if (!wanted || wanted->Held)
            continue;
        BindingAnswer answer;
        if (!trigger.isEmpty()) {
            answer = BindingAnswer::Bound(DifferingTrigger(wanted->Request.Combination, trigger.toStdString(), FLabels));
            FStored.insert(id);
        } else {
            FStored.erase(id);
            answer = FDesktop.Kde || !FStored.empty() ? BindingAnswer::Refused() : BindingAnswer::Unknown();
        }
        FOpen.Answers[id] = answer;
        if (wanted->Answer != answer) {
            wanted->Answer = answer;
            answers.emplace_back(wanted->Request.Owner, answer);
        }
    }
    Answer(std::move(answers));
}

void PortalHotKeyRegistrar::OnPortalOwnerChanged(const QString&, const QString& oldOwner, const QString& newOwner)
{
    if (newOwner.isEmpty()) {
        if (oldOwner.isEmpty())
            return;
        FFrontEnd.clear();
        FFrontEndWent = true;
        Feed(EventOf(PortalEvent::Kind::PortalGone));
        return;
    }
    // The portal that Vantroo's first call started, or the one it knows:
    // nothing came back.
    if (newOwner == FFrontEnd || (FFrontEnd.isEmpty() && !FFrontEndWent && oldOwner.isEmpty()))
        return;
    // Back, or replaced: a new front end, named to once.
    FFrontEnd = newOwner;
    FFrontEndWent = false;
    Feed(EventOf(PortalEvent::Kind::PortalBack));
}

}  // namespace vantroo
