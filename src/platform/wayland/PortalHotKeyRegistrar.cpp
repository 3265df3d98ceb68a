#include "platform/wayland/PortalHotKeyRegistrar.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>

#include "hotkeys/FolderHotKey.h"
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

}  // namespace

PortalHotKeyRegistrar::PortalHotKeyRegistrar(QDBusConnection bus, const IKeyLabels* labels,
                                             Timeouts timeouts, QString applicationId)
    : FBus(std::move(bus)),
      FLabels(labels),
      FTimeouts(timeouts),
      FApplicationId(std::move(applicationId)),
      FRequests(FBus, FTimeouts.SessionMs),
      FKde(FBus)
{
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
    FStageTimer.setSingleShot(true);
    connect(&FStageTimer, &QTimer::timeout, this, [this] {
        Log("the desktop portal did not answer in time");
        FinishBind(Outcome::Refused);
    });
    FReturnTimer.setSingleShot(true);
    connect(&FReturnTimer, &QTimer::timeout, this, [this] {
        // Not back in time: what waited for the lost bind is refused.
        FDoneGeneration = std::max(FDoneGeneration, std::exchange(FAwaitedGeneration, 0u));
        Wake();
    });
}

PortalHotKeyRegistrar::~PortalHotKeyRegistrar()
{
    if (FBind && FBind->SessionPath != FSessionPath)
        FRequests.CloseSession(FBind->SessionPath);
    FRequests.CloseSession(FSessionPath);
}

QString PortalHotKeyRegistrar::IdFor(HotKeyCombination combination)
{
    return QStringLiteral("vantroo_%1").arg(ShortCutOfCombination(combination));
}

bool PortalHotKeyRegistrar::Open(std::string* why, bool* offered)
{
    bool offeredHere = false;
    if (!offered)
        offered = &offeredHere;
    *offered = false;
    if (!FBus.isConnected()) {
        *why = "no session bus";
        return false;
    }
    // Before any other portal call.
    std::string refusal;
    const HostRegistration registration = RegisterWithHost(FBus, FApplicationId, &refusal);
    if (!OffersGlobalShortcuts(FBus, why))
        return false;
    *offered = true;
    if (registration == HostRegistration::Refused) {
        *why = "the desktop portal did not accept Vantroo's application id " + FApplicationId.toStdString() +
               " (" + refusal + ")";
        return false;
    }
    FRegistered = registration == HostRegistration::Registered;
    // A front end without the registry (1.16) serves whoever asks; a newer
    // one may still turn the application away when it binds (GNOME's does,
    // for an id it does not take): a first session is asked what it holds.
    if (!FRegistered)
        return true;
    bool answered = false;
    QString session;
    std::optional<std::map<QString, QString>> listed;
    FRequests.Send(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), kTokens[0]}},
                   [&](uint response, const QVariantMap& results) {
                       session = response == kPortalSuccess ? SessionOfAnswer(results) : QString();
                       if (session.isEmpty()) {
                           answered = true;
                           Wake();
                           return;
                       }
                       FRequests.Send(QStringLiteral("ListShortcuts"), {QVariant::fromValue(QDBusObjectPath(session))},
                                      {}, [&](uint, const QVariantMap& list) {
                                          listed = TriggersOfAnswer(list);
                                          answered = true;
                                          Wake();
                                      });
                   });
    if (!WaitFor([&] { return answered; }, 2 * FTimeouts.SessionMs) || !listed) {
        FRequests.Forget();
        FRequests.CloseSession(session);
        *why = session.isEmpty() ? "the desktop portal made no global-shortcuts session for Vantroo"
                                 : "the desktop portal's global shortcuts did not answer for Vantroo";
        return false;
    }
    FSessionPath = session;
    FSessionToken = kTokens[0];
    FSessionBound = false;
    FServed = true;
    return true;
}

// ---- registering ------------------------------------------------------------

bool PortalHotKeyRegistrar::Register(const void* owner, unsigned modifiers, std::uint8_t vk,
                                     PressHandler onPress)
{
    Unregister(owner);
    const HotKeyCombination combination{modifiers, vk};
    if (XdgTriggerOf(combination).empty() || Taken(combination, owner))
        return false;

    ShortcutPtr shortcut;
    unsigned needed = 0;
    const auto expected = std::find_if(FShortcuts.begin(), FShortcuts.end(), [&](const ShortcutPtr& s) {
        return !s->Owner && s->Combination == combination;
    });
    if (expected != FShortcuts.end()) {
        // Asked for at start: answered by that bind.
        shortcut = *expected;
        needed = FBind ? FBind->Generation : FDoneGeneration;
    } else {
        shortcut = std::make_shared<Shortcut>();
        shortcut->Combination = combination;
        shortcut->Id = IdFor(combination);
        FShortcuts.push_back(shortcut);
        needed = RequestBind(false);
    }
    shortcut->Owner = owner;
    shortcut->OnPress = std::move(onPress);

    WaitFor([&] { return FDoneGeneration >= needed || !Holds(shortcut); },
            2 * FTimeouts.SessionMs + FTimeouts.BindMs);
    if (Holds(shortcut) && FDoneGeneration >= needed && IsBound(shortcut->Id))
        return true;
    // Refused, withdrawn meanwhile, or Vantroo is ending.
    FShortcuts.erase(std::remove(FShortcuts.begin(), FShortcuts.end(), shortcut), FShortcuts.end());
    shortcut->Owner = nullptr;
    shortcut->OnPress = nullptr;
    return false;
}

void PortalHotKeyRegistrar::Unregister(const void* owner)
{
    const ShortcutPtr shortcut = Find(owner);
    if (!shortcut)
        return;
    FShortcuts.erase(std::remove(FShortcuts.begin(), FShortcuts.end(), shortcut), FShortcuts.end());
    shortcut->Owner = nullptr;
    shortcut->OnPress = nullptr;
    Wake();  // a Register waiting for it answers false
    // Free at once for Vantroo; the desktop is told with the next set, or
    // once the event loop runs (a New or Edit binds its set first).
    if (IsBound(shortcut->Id))
        ScheduleRebind();
}

void PortalHotKeyRegistrar::Expect(const std::vector<HotKeyCombination>& combinations)
{
    DropUnclaimed();
    for (const HotKeyCombination& combination : combinations) {
        const bool held = std::any_of(FShortcuts.begin(), FShortcuts.end(), [&](const ShortcutPtr& s) {
            return s->Combination == combination;
        });
        if (XdgTriggerOf(combination).empty() || held)
            continue;
        auto shortcut = std::make_shared<Shortcut>();
        shortcut->Combination = combination;
        shortcut->Id = IdFor(combination);
        FShortcuts.push_back(shortcut);
    }
    // The whole set at once.
    const unsigned needed = RequestBind(false);
    WaitFor([&] { return FDoneGeneration >= needed; }, 2 * FTimeouts.SessionMs + FTimeouts.BindMs);
    // What start-up did not claim is given back once the event loop runs.
    if (!FDropScheduled) {
        FDropScheduled = true;
        QTimer::singleShot(0, this, [this] {
            FDropScheduled = false;
            DropUnclaimed();
        });
    }
}

void PortalHotKeyRegistrar::DropUnclaimed()
{
    const auto unclaimed = [](const ShortcutPtr& s) { return !s->Owner; };
    const bool boundOnes = std::any_of(FShortcuts.begin(), FShortcuts.end(), [&](const ShortcutPtr& s) {
        return unclaimed(s) && IsBound(s->Id);
    });
    FShortcuts.erase(std::remove_if(FShortcuts.begin(), FShortcuts.end(), unclaimed), FShortcuts.end());
    if (boundOnes)
        ScheduleRebind();
}

std::string PortalHotKeyRegistrar::DesktopTrigger(const void* owner) const
{
    const ShortcutPtr shortcut = Find(owner);
    return shortcut ? shortcut->DesktopTrigger : std::string();
}

// ---- binding the set --------------------------------------------------------

void PortalHotKeyRegistrar::ScheduleRebind()
{
    if (FRebindScheduled)
        return;
    FRebindScheduled = true;
    QTimer::singleShot(0, this, [this] {
        FRebindScheduled = false;
        RequestBind(true);
    });
}

// The generation of the bind that will hold the set as it is now.
unsigned PortalHotKeyRegistrar::RequestBind(bool automatic, bool afterReturn)
{
    if (FBind) {
        FBindAgainAutomatic = FBindAgain ? FBindAgainAutomatic && automatic : automatic;
        FBindAgain = true;
        FBindAgainAfterReturn = FBindAgainAfterReturn || afterReturn;
        return FGeneration + 1;
    }
    StartBind(automatic, afterReturn);
    return FGeneration;
}

void PortalHotKeyRegistrar::StartBind(bool automatic, bool afterReturn)
{
    const unsigned generation = ++FGeneration;
    const QStringList ids = IdsOf(FShortcuts);
    QStringList bound;
    for (const auto& [id, trigger] : FBound) {
        if (!trigger.isEmpty())
            bound << id;
    }
    bound.sort();
    // Nothing new to tell the desktop (an Edit put the old key back, a
    // shortcut without a binding went), or a set it refused already: not
    // asked again by itself.
    const bool nothingNew = FSessionBound && ids == bound;
    if ((nothingNew && !afterReturn) || (automatic && ids == FRefusedSet)) {
        FDoneGeneration = generation;
        Wake();
        return;
    }

    if (ids.isEmpty()) {
        // No keys: the session goes (a first one not yet bound stays for
        // the first key). No empty bind: Plasma 5.27 would open its settings.
        if (FSessionBound)
            FRequests.CloseSession(std::exchange(FSessionPath, QString()));
        FBound.clear();
        FDoneGeneration = generation;
        Wake();
        return;
    }

    Bind bind;
    bind.Generation = generation;
    bind.AfterReturn = afterReturn;
    bind.Automatic = automatic;
    bind.Set = FShortcuts;
    if (!FSessionPath.isEmpty() && !FSessionBound) {
        // The session made when the portal was first asked.
        bind.NewSession = false;
        bind.Token = FSessionToken;
        bind.SessionPath = FSessionPath;
        FBind = bind;
        SendBind(generation);
        return;
    }
    // The old session goes first. GNOME 48 leaves a key with the session
    // that holds it, so a new session's bind does not take it over, and
    // drops a session's keys when it closes, those the new one bound too;
    // KDE drops the application's other shortcuts at each bind anyway. A
    // refused change then binds the set before it again (stored already: no
    // approval asked).
    bind.DroppedKeys = !FSessionPath.isEmpty();
    FRequests.CloseSession(std::exchange(FSessionPath, QString()));
    FBound.clear();
    // KDE names its store of the keys after the session token where the
    // application has no id (Plasma 5.27, or an id the portal does not
    // know): the same token every time. Elsewhere the tokens take turns, so
    // the new session's path is never one a back end may still be closing.
    if (!FTokenNamesStore && !FKde.Present())
        bind.Token = FSessionToken == kTokens[0] ? kTokens[1] : kTokens[0];
    else
        bind.Token = kTokens[0];
    FBind = bind;
    FStageTimer.start(FTimeouts.SessionMs);
    FRequests.Send(QStringLiteral("CreateSession"), {},
                   {{QStringLiteral("session_handle_token"), bind.Token},
                    // Plasma 5.27 binds only the shortcuts named here; its
                    // BindShortcuts binds nothing. Later front ends drop this
                    // option, and BindShortcuts serves every other desktop.
                    {QStringLiteral("shortcuts"), QVariant::fromValue(ShortcutsOf(bind.Set))}},
                   [this, generation](uint response, const QVariantMap& results) {
                       AfterCreateSession(generation, response, results);
                   });
}

void PortalHotKeyRegistrar::AfterCreateSession(unsigned generation, uint response, const QVariantMap& results)
{
    const QString session = SessionOfAnswer(results);
    if (!FBind || FBind->Generation != generation) {  // given up meanwhile
        FRequests.CloseSession(session);
        return;
    }
    FBind->SessionPath = session;
    if (response != kPortalSuccess || session.isEmpty()) {
        FinishBind(Outcome::Failed);
        return;
    }
    const auto listed = TriggersOfAnswer(results);
    const bool boundOnCreate = listed && std::any_of(FBind->Set.begin(), FBind->Set.end(), [&](const ShortcutPtr& s) {
                                   return listed->count(s->Id) != 0;
                               });
    if (boundOnCreate) {
        FServed = true;
        FTokenNamesStore = !FRegistered;
        CheckHeld(generation, *listed);
        return;
    }
    SendBind(generation);
}

void PortalHotKeyRegistrar::SendBind(unsigned generation)
{
    ++FBindsSent;
    FStageTimer.start(FTimeouts.BindMs);
    FRequests.Send(QStringLiteral("BindShortcuts"),
                   {QVariant::fromValue(QDBusObjectPath(FBind->SessionPath)), QVariant::fromValue(ShortcutsOf(FBind->Set)),
                    QString()},
                   {}, [this, generation](uint response, const QVariantMap& results) {
                       AfterBind(generation, response, results);
                   });
}

void PortalHotKeyRegistrar::AfterBind(unsigned generation, uint response, const QVariantMap& results)
{
    if (!FBind || FBind->Generation != generation)
        return;
    // The list is the truth, whatever the code: GNOME 48 answers 2 with the
    // shortcuts it bound, and they work.
    if (const auto listed = TriggersOfAnswer(results)) {
        FServed = true;
        CheckHeld(generation, *listed);
        return;
    }
    // No list: the user said no (GNOME answers a cancelled dialog with 2),
    // or, where the portal never served, it cannot.
    const Outcome outcome = response == kPortalCancelled || FServed ? Outcome::Refused : Outcome::Failed;
    // What the desktop asked the user about: the ids it did not hold.
    QStringList notApproved;
    for (const ShortcutPtr& shortcut : FBind->Set) {
        if (outcome == Outcome::Refused && !IsBound(shortcut->Id))
            notApproved << shortcut->Id;
    }
    FinishBind(outcome, {}, notApproved);
}

// KDE's shortcut service says what it holds: its portal reports the trigger
// asked for even where the service gave the key to another program.
void PortalHotKeyRegistrar::CheckHeld(unsigned generation, const std::map<QString, QString>& triggers)
{
    if (!FKde.Present()) {
        FinishBind(Outcome::Bound, triggers);
        return;
    }
    // The service's component: the application's id where the portal knows
    // it, else the session token.
    QStringList components;
    if (FRegistered)
        components << FApplicationId << FApplicationId + QStringLiteral(".desktop");
    components << FBind->Token;
    QStringList ids;
    for (const auto& [id, trigger] : triggers) {
        if (!trigger.isEmpty())
            ids << id;
    }
    FStageTimer.start(FTimeouts.SessionMs);
    FKde.AskHeld(components, ids, FTimeouts.SessionMs, this,
                 [this, generation, triggers](const std::map<QString, QString>& held) {
                     if (!FBind || FBind->Generation != generation)
                         return;
                     std::map<QString, QString> checked = triggers;
                     for (auto& [id, trigger] : checked) {
                         const auto known = held.find(id);
                         if (known != held.end()) {
                             trigger = known->second;
                         } else if (!trigger.isEmpty()) {
                             Log("KDE's shortcut service does not list " + trigger.toStdString() +
                                 ", which the desktop portal reports bound: whether it works cannot be checked");
                         }
                     }
                     FinishBind(Outcome::Bound, checked);
                 });
}

void PortalHotKeyRegistrar::FinishBind(Outcome outcome, const std::map<QString, QString>& triggers,
                                       const QStringList& notApproved)
{
    if (!FBind)
        return;
    FStageTimer.stop();
    const Bind bind = *std::exchange(FBind, std::nullopt);
    FDoneGeneration = bind.Generation;
    const QStringList ids = IdsOf(bind.Set);
    // This answer is the latest word on its ids.
    FNotApproved.removeIf([&ids](const QString& id) { return ids.contains(id); });
    FNotApproved << notApproved;
    if (outcome == Outcome::Bound) {
        if (bind.SessionPath != FSessionPath)
            FRequests.CloseSession(FSessionPath);
        FSessionPath = bind.SessionPath;
        FSessionToken = bind.Token;
        FSessionBound = true;
        FBound.clear();
        for (const ShortcutPtr& shortcut : bind.Set) {
            const auto answer = triggers.find(shortcut->Id);
            const QString trigger = answer == triggers.end() ? QString() : answer->second;
            FBound[shortcut->Id] = trigger;
            shortcut->DesktopTrigger = DifferingTrigger(shortcut->Combination, trigger.toStdString(), FLabels);
        }
        const bool all = std::all_of(ids.begin(), ids.end(), [this](const QString& id) { return IsBound(id); });
        FRefusedSet = all ? QStringList() : ids;
    } else {
        if (bind.NewSession)
            FRequests.CloseSession(bind.SessionPath);
        FRefusedSet = ids;
        if (outcome == Outcome::Failed)
            Log("the desktop portal could not bind Vantroo's shortcuts");
        // The keys held before went with their session: the set without
        // what was refused is bound again once the registrations waiting
        // here have let go of it. Once: that bind drops nothing, and a bind
        // of Vantroo's own would only ask for the same set again.
        if (bind.DroppedKeys && !bind.Automatic)
            ScheduleRebind();
    }
    Wake();
    // Keys lost where no registration waits to tell it: the set bound
    // again after the portal came back, after a Delete, or after a refused
    // change.
    const bool lostUntold = bind.Automatic && outcome != Outcome::Bound;
    if ((bind.AfterReturn || lostUntold) && FOnRebound) {
        std::vector<HotKeyCombination> refused;
        for (const ShortcutPtr& shortcut : FShortcuts) {
            if (shortcut->Owner && !IsBound(shortcut->Id))
                refused.push_back(shortcut->Combination);
        }
        if (bind.AfterReturn || !refused.empty())
            FOnRebound(refused);
    }
    // Once the registrations waiting for this bind have taken their answer
    // (a refused key leaves the set first, and is not asked for again).
    if (FBindAgain) {
        FBindAgain = false;
        const unsigned target = FGeneration + 1;
        QTimer::singleShot(0, this, [this, target, automatic = FBindAgainAutomatic,
                                     afterReturn = std::exchange(FBindAgainAfterReturn, false)] {
            // A bind begun meanwhile holds the set as it is now.
            if (FBind) {
                FBind->AfterReturn = FBind->AfterReturn || afterReturn;
                return;
            }
            if (FDoneGeneration < target)
                StartBind(automatic, afterReturn);
        });
    }
}

// ---- waiting ----------------------------------------------------------------

bool PortalHotKeyRegistrar::WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    constexpr int kTimedOut = 1;
    constexpr int kWoken = 2;
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.exit(kTimedOut); });
        timer.start(int(left));
        FLoops.push_back(&loop);
        const int result = loop.exec();
        FLoops.erase(std::find(FLoops.begin(), FLoops.end(), &loop));
        // Ended by someone else: the application is quitting.
        if (result != kTimedOut && result != kWoken)
            return done();
    }
    return true;
}

void PortalHotKeyRegistrar::Wake()
{
    for (QEventLoop* loop : FLoops)
        loop->exit(2);
}

// ---- presses and the portal's comings and goings -----------------------------

void PortalHotKeyRegistrar::OnActivated(const QDBusMessage& message)
{
    QString session, id;
    if (!ShortcutOfSignal(message, &session, &id) || session != FSessionPath)
        return;
    for (const ShortcutPtr& shortcut : FShortcuts) {
        if (shortcut->Id != id)
            continue;
        // Held keys repeat Activated on some desktops: one press, one call.
        if (std::exchange(shortcut->Down, true) || !shortcut->OnPress)
            return;
        // The desktop's token for bringing a window to the front (portal
        // 1.19 and later), for whatever the press opens.
        const QList<QVariant> arguments = message.arguments();
        const QVariantMap options = arguments.size() > 3 ? qdbus_cast<QVariantMap>(arguments[3]) : QVariantMap();
        FPressToken = options.value(QStringLiteral("activation_token")).toString().toStdString();
        // Copied: the handler may free the shortcut.
        const PressHandler onPress = shortcut->OnPress;
        onPress();
        FPressToken.clear();
        return;
    }
}

void PortalHotKeyRegistrar::OnDeactivated(const QDBusMessage& message)
{
    QString session, id;
    if (!ShortcutOfSignal(message, &session, &id))
        return;
    for (const ShortcutPtr& shortcut : FShortcuts) {
        if (shortcut->Id == id)
            shortcut->Down = false;
    }
}

void PortalHotKeyRegistrar::OnShortcutsChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || arguments[0].value<QDBusObjectPath>().path() != FSessionPath)
        return;
    for (const auto& [id, trigger] : TriggersOfList(arguments[1])) {
        FBound[id] = trigger;
        for (const ShortcutPtr& shortcut : FShortcuts) {
            if (shortcut->Id == id)
                shortcut->DesktopTrigger = trigger.isEmpty() ? std::string("(none)")
                                                             : DifferingTrigger(shortcut->Combination,
                                                                                trigger.toStdString(), FLabels);
        }
    }
}

void PortalHotKeyRegistrar::OnPortalOwnerChanged(const QString&, const QString& oldOwner, const QString& newOwner)
{
    if (!oldOwner.isEmpty()) {
        // Its sessions and requests went with it.
        CloseStaleBackEndSessions(FBus, {FSessionPath, FBind ? FBind->SessionPath : QString()});
        FRequests.Forget();
        FSessionPath.clear();
        FSessionBound = true;  // no first session to use: the next bind makes one
        FBound.clear();
        FRefusedSet.clear();
        for (const ShortcutPtr& shortcut : FShortcuts)
            shortcut->Down = false;
        if (FBind) {
            // The registrations waiting for it (start-up's among them) wait
            // on for the portal's return, whose bind answers them.
            FStageTimer.stop();
            FAwaitedGeneration = std::exchange(FBind, std::nullopt)->Generation;
            FBindAgain = false;
            FReturnTimer.start(FTimeouts.SessionMs);
        }
    }
    if (newOwner.isEmpty())
        return;
    FReturnTimer.stop();
    // A new front end knows nothing of Vantroo: named first, as at start.
    std::string refusal;
    RegisterWithHost(FBus, FApplicationId, &refusal);
    // Back (or replaced): the set is bound again without waiting here;
    // presses come as soon as it is; the handler hears what was refused.
    if (FAwaitedGeneration || std::any_of(FShortcuts.begin(), FShortcuts.end(), [](const ShortcutPtr& s) { return s->Owner; }))
        RequestBind(false, true);
    FAwaitedGeneration = 0;
}

// ---- helpers ------------------------------------------------------------------

HotKeyHolder PortalHotKeyRegistrar::Holder(HotKeyCombination combination)
{
    if (FNotApproved.contains(IdFor(combination)))
        return HotKeyHolder::NotApproved();
    return KdeShortcutHolder(FBus, combination, FTimeouts.SessionMs);
}

PortalShortcuts PortalHotKeyRegistrar::ShortcutsOf(const std::vector<ShortcutPtr>& set) const
{
    PortalShortcuts shortcuts;
    for (const ShortcutPtr& shortcut : set) {
        const ShortcutCode code = ShortCutOfCombination(shortcut->Combination);
        shortcuts.append({shortcut->Id,
                          {{QStringLiteral("description"),
                            QString::fromStdString("Vantroo folder shortcut " + ShortCutToText(code, FLabels))},
                           {QStringLiteral("preferred_trigger"),
                            QString::fromStdString(XdgTriggerOf(shortcut->Combination))}}});
    }
    return shortcuts;
}

QStringList PortalHotKeyRegistrar::IdsOf(const std::vector<ShortcutPtr>& set) const
{
    QStringList ids;
    for (const ShortcutPtr& shortcut : set)
        ids << shortcut->Id;
    ids.sort();
    return ids;
}

bool PortalHotKeyRegistrar::Holds(const ShortcutPtr& shortcut) const
{
    return std::find(FShortcuts.begin(), FShortcuts.end(), shortcut) != FShortcuts.end();
}

PortalHotKeyRegistrar::ShortcutPtr PortalHotKeyRegistrar::Find(const void* owner) const
{
    for (const ShortcutPtr& shortcut : FShortcuts) {
        if (shortcut->Owner == owner)
            return shortcut;
    }
    return nullptr;
}

bool PortalHotKeyRegistrar::Taken(HotKeyCombination combination, const void* except) const
{
    return std::any_of(FShortcuts.begin(), FShortcuts.end(), [&](const ShortcutPtr& s) {
        return s->Owner && s->Owner != except && s->Combination == combination;
    });
}

bool PortalHotKeyRegistrar::IsBound(const QString& id) const
{
    const auto bound = FBound.find(id);
    return bound != FBound.end() && !bound->second.isEmpty();
}

}  // namespace vantroo
