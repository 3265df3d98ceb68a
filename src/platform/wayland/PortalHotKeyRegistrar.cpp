#include "platform/wayland/PortalHotKeyRegistrar.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeySequence>
#include <QTimer>

#include <algorithm>
#include <set>

#include "hotkeys/FolderHotKey.h"
#include "platform/linux/VirtualKeys.h"
#include "platform/wayland/KdeShortcutHolder.h"

namespace {

// One element of the portal's a(sa{sv}) lists of shortcuts.
struct PortalShortcut {
    QString Id;
    QVariantMap Properties;
};
using PortalShortcuts = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.Id << shortcut.Properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.Id >> shortcut.Properties;
    argument.endStructure();
    return argument;
}

}  // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace vantroo {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
constexpr uint kResponseOther = 2;

void RegisterTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcuts>();
        return true;
    }();
    (void)registered;
}

// The shortcuts of a response, by id.
std::map<QString, QVariantMap> ShortcutsOf(const QVariant& value)
{
    std::map<QString, QVariantMap> shortcuts;
    if (!value.canConvert<QDBusArgument>())
        return shortcuts;
    for (const PortalShortcut& shortcut : qdbus_cast<PortalShortcuts>(value.value<QDBusArgument>()))
        shortcuts[shortcut.Id] = shortcut.Properties;
    return shortcuts;
}

QString PathOf(const QVariant& value)
{
    if (value.canConvert<QDBusObjectPath>() && value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();  // the 1.16 front end sends a string
}

// A trigger's text reduced to what it means: lower-case modifier names in a
// fixed order and the key's name.
struct Trigger {
    std::set<QString> Modifiers;
    QString Key;
};

Trigger ParseTrigger(const QString& text)
{
    static const std::map<QString, QString> aliases = {
        {"ctrl", "ctrl"}, {"control", "ctrl"}, {"alt", "alt"},   {"shift", "shift"},
        {"meta", "logo"}, {"super", "logo"},   {"logo", "logo"}, {"num", "num"},
    };
    Trigger trigger;
    // "+" itself may be the key ("Ctrl++").
    QStringList parts = text.trimmed().split(QLatin1Char('+'));
    if (text.endsWith(QLatin1String("++")))
        parts = text.left(text.size() - 2).split(QLatin1Char('+')) << QStringLiteral("+");
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const auto alias = aliases.find(parts[i].trimmed().toLower());
        trigger.Modifiers.insert(alias == aliases.end() ? parts[i].trimmed().toLower() : alias->second);
    }
    if (!parts.isEmpty())
        trigger.Key = parts.last().trimmed().toLower();
    return trigger;
}

}  // namespace

void PortalHotKeyRegistrar::RegisterApplication(const QDBusConnection& bus, const QString& applicationId)
{
    if (applicationId.isEmpty() || !bus.isConnected())
        return;
    QDBusMessage registration = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
        QStringLiteral("Register"));
    registration << applicationId << QVariantMap();
    // Waited for, so it comes first; an older front end answers with an
    // error, and the portal then names Vantroo as it always did.
    QDBusConnection(bus).call(registration, QDBus::Block, 5000);
}

bool PortalHotKeyRegistrar::Available(const QDBusConnection& bus, const QString& applicationId, std::string* why)
{
    if (!bus.isConnected()) {
        *why = "no session bus";
        return false;
    }
    RegisterApplication(bus, applicationId);
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kShortcutsInterface << QStringLiteral("version");
    // The portal may have to be started first.
    const QDBusMessage reply = QDBusConnection(bus).call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *why = "the desktop portal offers no global shortcuts (" + reply.errorMessage().toStdString() + ")";
        return false;
    }
    return true;
}

PortalHotKeyRegistrar::PortalHotKeyRegistrar(QDBusConnection bus, const IKeyLabels* labels,
                                             Timeouts timeouts, QString applicationId)
    : FBus(std::move(bus)), FLabels(labels), FTimeouts(timeouts), FApplicationId(std::move(applicationId))
{
    RegisterTypes();
    FSender = FBus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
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
    for (const BindingPtr& binding : FBindings)
        CloseSession(binding);
    for (const BindingPtr& binding : FExpected)
        CloseSession(binding);
}

QString PortalHotKeyRegistrar::TokenFor(HotKeyCombination combination)
{
    return QStringLiteral("vantroo_%1").arg(ShortCutOfCombination(combination));
}

QString PortalHotKeyRegistrar::TriggerFor(HotKeyCombination combination)
{
    return QString::fromStdString(CombinationText(combination, {"CTRL+", "ALT+", "SHIFT+"}));
}

// ---- registering ------------------------------------------------------------

bool PortalHotKeyRegistrar::Register(const void* owner, unsigned modifiers, std::uint8_t vk,
                                     PressHandler onPress)
{
    Unregister(owner);
    const HotKeyCombination combination{modifiers, vk};
    if (TriggerFor(combination).isEmpty() || Taken(combination, owner))
        return false;

    BindingPtr binding;
    const auto expected = std::find_if(FExpected.begin(), FExpected.end(), [&](const BindingPtr& b) {
        return b->Combination == combination;
    });
    if (expected != FExpected.end()) {
        binding = *expected;
        FExpected.erase(expected);
        if (binding->Stage != State::Bound) {
            CloseSession(binding);
            binding->Stage = State::Refused;
            return false;
        }
    } else {
        binding = std::make_shared<Binding>();
        binding->Combination = combination;
        binding->Token = TokenFor(combination);
        StartBinding(binding);
    }
    binding->Owner = owner;
    binding->OnPress = std::move(onPress);
    FBindings.push_back(binding);

    // Each stage has its own time: the desktop may ask the user while binding.
    while (binding->Stage != State::Bound && binding->Stage != State::Refused) {
        const State stage = binding->Stage;
        const int timeout = stage == State::Binding ? FTimeouts.BindMs : FTimeouts.SessionMs;
        if (!WaitFor([&] { return binding->Stage != stage; }, timeout))
            break;
    }
    if (binding->Stage == State::Bound)
        return true;
    // No answer in time, or Vantroo is ending: refused; a late answer's
    // session is closed when it comes.
    if (binding->Stage != State::Refused) {
        binding->Stage = State::Refused;
        CloseSession(binding);
    }
    FBindings.erase(std::remove(FBindings.begin(), FBindings.end(), binding), FBindings.end());
    return false;
}

void PortalHotKeyRegistrar::Unregister(const void* owner)
{
    const BindingPtr binding = Find(owner);
    if (!binding)
        return;
    FBindings.erase(std::remove(FBindings.begin(), FBindings.end(), binding), FBindings.end());
    binding->Owner = nullptr;
    binding->OnPress = nullptr;
    if (binding->Stage != State::Bound && binding->Stage != State::Refused)
        Wake();  // a Register waiting for it answers false
    binding->Stage = State::Refused;
    CloseSession(binding);
}

void PortalHotKeyRegistrar::Expect(const std::vector<HotKeyCombination>& combinations)
{
    DropUnclaimed();
    std::vector<BindingPtr> started;
    for (const HotKeyCombination& combination : combinations) {
        const bool again = std::any_of(started.begin(), started.end(), [&](const BindingPtr& b) {
            return b->Combination == combination;
        });
        if (again || TriggerFor(combination).isEmpty() || Taken(combination, nullptr))
            continue;
        auto binding = std::make_shared<Binding>();
        binding->Combination = combination;
        binding->Token = TokenFor(combination);
        started.push_back(binding);
    }
    if (started.empty())
        return;
    // All requests go out before the first answer is awaited.
    for (const BindingPtr& binding : started)
        StartBinding(binding);
    const auto settled = [&](bool binding) {
        return std::all_of(started.begin(), started.end(), [&](const BindingPtr& b) {
            return b->Stage == State::Bound || b->Stage == State::Refused ||
                   (!binding && b->Stage == State::Binding);
        });
    };
    if (WaitFor([&] { return settled(false); }, FTimeouts.SessionMs))
        WaitFor([&] { return settled(true); }, FTimeouts.BindMs);
    FExpected = started;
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
    for (const BindingPtr& binding : std::exchange(FExpected, {})) {
        binding->Stage = State::Refused;
        CloseSession(binding);
    }
}

std::string PortalHotKeyRegistrar::DesktopTrigger(const void* owner) const
{
    const BindingPtr binding = Find(owner);
    return binding ? binding->DesktopTrigger : std::string();
}

// ---- the portal's requests --------------------------------------------------

void PortalHotKeyRegistrar::StartBinding(const BindingPtr& binding)
{
    binding->Stage = State::Creating;
    binding->SessionPath.clear();
    const PortalShortcuts shortcuts{
        {binding->Token,
         {{QStringLiteral("description"),
           QString::fromStdString("Vantroo folder shortcut " +
                                  ShortCutToText(ShortCutOfCombination(binding->Combination), FLabels))},
          {QStringLiteral("preferred_trigger"), TriggerFor(binding->Combination)}}}};
    const QString requestToken = QStringLiteral("vantroo_r%1").arg(++FNextRequest);
    QVariantMap options{
        {QStringLiteral("handle_token"), requestToken},
        {QStringLiteral("session_handle_token"), binding->Token},
        // Plasma 5.27 binds only the shortcuts named here; its BindShortcuts
        // binds nothing. Later front ends drop this option, so the
        // published way below serves every other desktop.
        {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)},
    };
    SendRequest(QStringLiteral("CreateSession"), {options}, requestToken,
                [this, binding, shortcuts](uint response, const QVariantMap& results) {
                    AfterCreateSession(binding, response, results);
                    if (binding->Stage == State::Binding) {
                        const QString token = QStringLiteral("vantroo_r%1").arg(++FNextRequest);
                        const QVariantMap bindOptions{{QStringLiteral("handle_token"), token}};
                        SendRequest(QStringLiteral("BindShortcuts"),
                                    {QVariant::fromValue(QDBusObjectPath(binding->SessionPath)),
                                     QVariant::fromValue(shortcuts), QString(), bindOptions},
                                    token, [this, binding](uint code, const QVariantMap& answer) {
                                        AfterBind(binding, code, answer);
                                    });
                    }
                });
}

void PortalHotKeyRegistrar::AfterCreateSession(const BindingPtr& binding, uint response,
                                               const QVariantMap& results)
{
    binding->SessionPath = PathOf(results.value(QStringLiteral("session_handle")));
    if (binding->Stage == State::Refused) {  // given up meanwhile
        CloseSession(binding);
        return;
    }
    if (response != 0 || binding->SessionPath.isEmpty()) {
        Finish(binding, false, {});
        return;
    }
    const auto shortcuts = ShortcutsOf(results.value(QStringLiteral("shortcuts")));
    const auto ours = shortcuts.find(binding->Token);
    if (ours == shortcuts.end()) {
        binding->Stage = State::Binding;  // the published way: BindShortcuts
        Wake();
        return;
    }
    // Bound while the session was made (Plasma 5.27).
    const QString trigger = ours->second.value(QStringLiteral("trigger_description")).toString();
    if (trigger.isEmpty()) {
        Finish(binding, false, {});
        return;
    }
    CheckWithKGlobalAccel(binding, trigger);
}

void PortalHotKeyRegistrar::AfterBind(const BindingPtr& binding, uint response, const QVariantMap& results)
{
    if (binding->Stage == State::Refused) {
        CloseSession(binding);
        return;
    }
    const auto shortcuts = ShortcutsOf(results.value(QStringLiteral("shortcuts")));
    const auto ours = shortcuts.find(binding->Token);
    const QString trigger =
        ours == shortcuts.end() ? QString() : ours->second.value(QStringLiteral("trigger_description")).toString();
    // Cancelled (1), failed (2), or left without a trigger: refused.
    Finish(binding, response == 0 && !trigger.isEmpty(), trigger);
}

// Plasma 5.27's portal reports the trigger it asked its shortcut service
// for, even when that service gave it to another program. The service
// itself says what it bound. Only asked where the portal bound the shortcut
// while making the session, which no other desktop does; a desktop without
// that service, or one that does not know the shortcut, is taken at the
// portal's word.
void PortalHotKeyRegistrar::CheckWithKGlobalAccel(const BindingPtr& binding, const QString& trigger)
{
    binding->Stage = State::Checking;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
        QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("shortcut"));
    // The component is the session token (app id "" for programs outside
    // a sandbox).
    ask << QStringList{binding->Token, binding->Token, binding->Token, QString()};
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(ask, FTimeouts.SessionMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, binding, trigger, watcher] {
        watcher->deleteLater();
        if (binding->Stage != State::Checking) {  // given up meanwhile
            CloseSession(binding);
            return;
        }
        const QDBusPendingReply<QList<int>> reply = *watcher;
        if (reply.isError() || reply.value().isEmpty()) {
            Finish(binding, true, trigger);
            return;
        }
        for (int key : reply.value()) {
            if (key != 0) {
                Finish(binding, true, QKeySequence(key).toString(QKeySequence::PortableText));
                return;
            }
        }
        Finish(binding, false, {});
    });
}

void PortalHotKeyRegistrar::Finish(const BindingPtr& binding, bool bound, const QString& trigger)
{
    if (!bound) {
        binding->Stage = State::Refused;
        CloseSession(binding);
    } else {
        binding->Stage = State::Bound;
        binding->DesktopTrigger = DifferingTrigger(binding->Combination, trigger);
    }
    Wake();
}

bool PortalHotKeyRegistrar::SendRequest(const QString& method, const QVariantList& arguments,
                                        const QString& token, ResponseHandler handler)
{
    // Subscribed before the call, so an early answer is not missed.
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(FSender, token);
    FBus.connect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this,
                 SLOT(OnResponse(uint, QVariantMap, QDBusMessage)));
    FRequests[path] = std::move(handler);
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcutsInterface, method);
    call.setArguments(arguments);
    ++FRequestsSent;
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call, FTimeouts.SessionMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        const auto pending = FRequests.find(path);
        if (pending == FRequests.end())
            return;  // answered already
        if (reply.isError()) {
            ResponseHandler failed = std::move(pending->second);
            FRequests.erase(pending);
            FBus.disconnect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this,
                            SLOT(OnResponse(uint, QVariantMap, QDBusMessage)));
            failed(kResponseOther, {});
            return;
        }
        // A portal older than the token rules answers on a path of its own.
        const QString actual = reply.value().path();
        if (actual != path) {
            FRequests[actual] = std::move(pending->second);
            FRequests.erase(path);
            FBus.disconnect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this,
                            SLOT(OnResponse(uint, QVariantMap, QDBusMessage)));
            FBus.connect(kPortalService, actual, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(OnResponse(uint, QVariantMap, QDBusMessage)));
        }
    });
    return true;
}

void PortalHotKeyRegistrar::OnResponse(uint response, const QVariantMap& results, const QDBusMessage& message)
{
    const auto pending = FRequests.find(message.path());
    if (pending == FRequests.end())
        return;
    ResponseHandler handler = std::move(pending->second);
    FRequests.erase(pending);
    FBus.disconnect(kPortalService, message.path(), kRequestInterface, QStringLiteral("Response"), this,
                    SLOT(OnResponse(uint, QVariantMap, QDBusMessage)));
    handler(response, results);
}

void PortalHotKeyRegistrar::CloseSession(const BindingPtr& binding)
{
    const QString path = std::exchange(binding->SessionPath, QString());
    if (path.isEmpty())
        return;
    // Not waited for: the portal handles a connection's calls in order, so a
    // new session with the same token may follow at once.
    FBus.asyncCall(QDBusMessage::createMethodCall(kPortalService, path,
                                                  QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")));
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

// The session and the shortcut's id of an Activated or Deactivated signal.
static bool ShortcutOfSignal(const QDBusMessage& message, QString* session, QString* id)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2)
        return false;
    *session = arguments[0].value<QDBusObjectPath>().path();
    *id = arguments[1].toString();
    return true;
}

void PortalHotKeyRegistrar::OnActivated(const QDBusMessage& message)
{
    QString session, id;
    if (!ShortcutOfSignal(message, &session, &id))
        return;
    for (const BindingPtr& binding : FBindings) {
        if (binding->SessionPath != session || binding->Token != id || binding->Stage != State::Bound)
            continue;
        // Held keys repeat Activated on some desktops: one press, one call.
        if (std::exchange(binding->Down, true) || !binding->OnPress)
            return;
        // Copied: the handler may free the binding.
        const PressHandler onPress = binding->OnPress;
        onPress();
        return;
    }
}

void PortalHotKeyRegistrar::OnDeactivated(const QDBusMessage& message)
{
    QString session, id;
    if (!ShortcutOfSignal(message, &session, &id))
        return;
    for (const BindingPtr& binding : FBindings) {
        if (binding->SessionPath == session && binding->Token == id)
            binding->Down = false;
    }
}

void PortalHotKeyRegistrar::OnShortcutsChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2)
        return;
    const QString session = arguments[0].value<QDBusObjectPath>().path();
    const auto shortcuts = ShortcutsOf(arguments[1]);
    for (const BindingPtr& binding : FBindings) {
        const auto ours = shortcuts.find(binding->Token);
        if (binding->SessionPath != session || ours == shortcuts.end())
            continue;
        const QString trigger = ours->second.value(QStringLiteral("trigger_description")).toString();
        binding->DesktopTrigger = trigger.isEmpty() ? std::string("(none)")
                                                    : DifferingTrigger(binding->Combination, trigger);
    }
}

void PortalHotKeyRegistrar::OnPortalOwnerChanged(const QString&, const QString& oldOwner, const QString& newOwner)
{
    if (!oldOwner.isEmpty()) {
        // Its sessions and requests went with it.
        std::vector<QString> stale;
        for (const BindingPtr& binding : FBindings) {
            if (!binding->SessionPath.isEmpty())
                stale.push_back(binding->SessionPath);
        }
        CloseStaleBackEndSessions(stale);
        for (const auto& request : std::exchange(FRequests, {})) {
            FBus.disconnect(kPortalService, request.first, kRequestInterface, QStringLiteral("Response"), this,
                            SLOT(OnResponse(uint, QVariantMap, QDBusMessage)));
        }
        for (const BindingPtr& binding : FBindings) {
            binding->SessionPath.clear();
            binding->Down = false;
            if (binding->Stage != State::Bound)
                binding->Stage = State::Refused;
        }
        for (const BindingPtr& binding : FExpected) {
            binding->SessionPath.clear();
            binding->Stage = State::Refused;
        }
        Wake();
    }
    if (newOwner.isEmpty())
        return;
    // A new front end knows nothing of Vantroo: named first, as at start.
    RegisterApplication(FBus, FApplicationId);
    // Back (or replaced): every binding held is asked for again, without
    // waiting here; presses come as soon as each is bound.
    std::vector<BindingPtr> again;
    for (const BindingPtr& binding : FBindings) {
        if (binding->Stage != State::Bound)
            continue;
        again.push_back(binding);
        StartBinding(binding);
    }
    // Told once every one of them has its answer, with those refused.
    const auto tell = [this, again] {
        std::vector<HotKeyCombination> refused;
        for (const BindingPtr& binding : again) {
            const bool held = std::find(FBindings.begin(), FBindings.end(), binding) != FBindings.end();
            if (held && binding->Stage != State::Bound)
                refused.push_back(binding->Combination);
        }
        if (FOnRebound)
            FOnRebound(refused);
    };
    if (again.empty()) {
        tell();
        return;
    }
    auto* poll = new QTimer(this);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    connect(poll, &QTimer::timeout, this, [this, poll, clock, again, tell] {
        const bool pending = std::any_of(again.begin(), again.end(), [](const BindingPtr& b) {
            return b->Stage == State::Creating || b->Stage == State::Binding || b->Stage == State::Checking;
        });
        if (pending && clock->elapsed() < FTimeouts.SessionMs + FTimeouts.BindMs)
            return;
        poll->deleteLater();
        poll->stop();
        // Still unanswered: refused, as a registration would be.
        for (const BindingPtr& binding : again) {
            if (binding->Stage != State::Bound && binding->Stage != State::Refused) {
                binding->Stage = State::Refused;
                CloseSession(binding);
            }
        }
        tell();
    });
    poll->start(5);
}

// Plasma 5.27's back end keeps the sessions of a front end that went away,
// and refuses a new session at the same path, which a client's stable token
// gives it. They are closed at the back end, which is what the front end
// would have done. Only where KDE's back end runs; nothing for any other.
void PortalHotKeyRegistrar::CloseStaleBackEndSessions(const std::vector<QString>& paths)
{
    const QString kdeBackEnd = QStringLiteral("org.freedesktop.impl.portal.desktop.kde");
    if (paths.empty() || !FBus.interface() || !FBus.interface()->isServiceRegistered(kdeBackEnd).value())
        return;
    for (const QString& path : paths) {
        // Waited for, so the new session does not come first.
        FBus.call(QDBusMessage::createMethodCall(kdeBackEnd, path, QStringLiteral("org.freedesktop.impl.portal.Session"),
                                                 QStringLiteral("Close")),
                  QDBus::Block, 1000);
    }
}

// ---- helpers ------------------------------------------------------------------

HotKeyHolder PortalHotKeyRegistrar::Holder(HotKeyCombination combination)
{
    return KdeShortcutHolder(FBus, combination, FTimeouts.SessionMs);
}

PortalHotKeyRegistrar::BindingPtr PortalHotKeyRegistrar::Find(const void* owner) const
{
    for (const BindingPtr& binding : FBindings) {
        if (binding->Owner == owner)
            return binding;
    }
    return nullptr;
}

bool PortalHotKeyRegistrar::Taken(HotKeyCombination combination, const void* except) const
{
    return std::any_of(FBindings.begin(), FBindings.end(), [&](const BindingPtr& b) {
        return b->Owner != except && b->Combination == combination;
    });
}

std::string PortalHotKeyRegistrar::DifferingTrigger(HotKeyCombination combination, const QString& trigger) const
{
    if (trigger.isEmpty())
        return {};
    const Trigger bound = ParseTrigger(trigger);
    const Trigger asked = ParseTrigger(TriggerFor(combination));
    // The key by any of its names: the keysym's, Vantroo's, the layout's.
    const QString vantrooName =
        QString::fromStdString(ShortCutToText(combination.Vk, FLabels)).toLower();
    const bool sameKey = bound.Key == asked.Key || bound.Key == vantrooName;
    if (bound.Modifiers == asked.Modifiers && sameKey)
        return {};
    return trigger.toStdString();
}

}  // namespace vantroo
