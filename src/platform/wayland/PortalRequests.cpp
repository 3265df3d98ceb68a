#include "platform/wayland/PortalRequests.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vantroo {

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

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

void RegisterTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcuts>();
        return true;
    }();
    (void)registered;
}

}  // namespace

std::map<QString, QString> TriggersOfList(const QVariant& value)
{
    std::map<QString, QString> triggers;
    if (!value.canConvert<QDBusArgument>())
        return triggers;
    for (const PortalShortcut& shortcut : qdbus_cast<PortalShortcuts>(value.value<QDBusArgument>()))
        triggers[shortcut.Id] = shortcut.Properties.value(QStringLiteral("trigger_description")).toString();
    return triggers;
}

std::optional<std::map<QString, QString>> TriggersOfAnswer(const QVariantMap& results)
{
    const auto shortcuts = results.find(QStringLiteral("shortcuts"));
    if (shortcuts == results.end())
        return std::nullopt;
    return TriggersOfList(*shortcuts);
}

QString SessionOfAnswer(const QVariantMap& results)
{
    const QVariant value = results.value(QStringLiteral("session_handle"));
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();  // front ends send a string
}

namespace {

// runs once the pending call answers, in context's thread.
void OnReply(const QDBusPendingCall& call, QObject* context, std::function<void(const QDBusMessage&)> answered)
{
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answered = std::move(answered)] {
                         watcher->deleteLater();
                         answered(watcher->reply());
                     });
}

bool NoSuchInterface(const QString& error)
{
    return error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
           error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
           error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject");
}

}  // namespace

void RegisterWithHost(const QDBusConnection& bus, const QString& applicationId, QObject* context,
                      RegistrationAnswer answered)
{
    QDBusMessage registration = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
        QStringLiteral("Register"));
    registration << applicationId << QVariantMap();
    OnReply(QDBusConnection(bus).asyncCall(registration), context, [answered](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage) {
            answered(HostRegistration::Registered, reply.service(), {});
            return;
        }
        // An older front end names Vantroo as it always did; none at all is
        // found out by the next question.
        const QString name = reply.errorName();
        if (NoSuchInterface(name) || name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) {
            answered(HostRegistration::NoRegistry, reply.service(), {});
            return;
        }
        answered(HostRegistration::Refused, reply.service(), reply.errorMessage().toStdString());
    });
}

void ProbeGlobalShortcuts(const QDBusConnection& bus, QObject* context, std::function<void(const PortalProbe&)> answered)
{
    auto probe = std::make_shared<PortalProbe>();
    auto left = std::make_shared<int>(2);
    const auto oneIn = [probe, left, answered] {
        if (--*left == 0)
            answered(*probe);
    };
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kShortcutsInterface << QStringLiteral("version");
    OnReply(QDBusConnection(bus).asyncCall(get), context, [probe, oneIn](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            probe->Offered = true;
            probe->Version = reply.arguments().first().value<QDBusVariant>().variant().toUInt();
            probe->FrontEnd = reply.service();
        } else {
            probe->Why = "the desktop portal offers no global shortcuts (" + reply.errorMessage().toStdString() + ")";
        }
        oneIn();
    });
    const QDBusMessage names = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    OnReply(QDBusConnection(bus).asyncCall(names), context, [probe, oneIn](const QDBusMessage& reply) {
        const QStringList owned = reply.arguments().isEmpty() ? QStringList() : reply.arguments().first().toStringList();
        probe->Kde = owned.contains(QStringLiteral("org.kde.kglobalaccel"));
        probe->GnomeBackEnd = owned.contains(QStringLiteral("org.freedesktop.impl.portal.desktop.gnome"));
        probe->HyprlandBackEnd = owned.contains(QStringLiteral("org.freedesktop.impl.portal.desktop.hyprland"));
        oneIn();
    });
}

void CloseStaleBackEndSessions(const QDBusConnection& bus, const std::vector<QString>& paths, QObject* context,
                               std::function<void()> done)
{
    std::vector<QDBusPendingCall> calls;
    for (const char* backEnd : {"org.freedesktop.impl.portal.desktop.kde", "org.freedesktop.impl.portal.desktop.gnome"}) {
        for (const QString& path : paths) {
            if (path.isEmpty())
                continue;
            QDBusMessage close = QDBusMessage::createMethodCall(QString::fromLatin1(backEnd), path,
                                                                QStringLiteral("org.freedesktop.impl.portal.Session"),
                                                                QStringLiteral("Close"));
            // A back end that is not running is not started for it.
            close.setAutoStartService(false);
            calls.push_back(QDBusConnection(bus).asyncCall(close));
        }
    }
    if (calls.empty()) {
        QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
        return;
    }
    // The new session must not come first: done once every back end has answered.
    auto left = std::make_shared<std::size_t>(calls.size());
    for (const QDBusPendingCall& call : calls) {
        OnReply(call, context, [left, done](const QDBusMessage&) {
            if (--*left == 0)
                done();
        });
    }
}

PortalRequests::PortalRequests(QDBusConnection bus) : FBus(std::move(bus))
{
    RegisterTypes();
    FSender = FBus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
}

void PortalRequests::Listen(const QString& path, bool on)
{
    if (on)
        FBus.connect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(OnResponse(uint, QVariantMap, QDBusMessage)));
    else
        FBus.disconnect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this,
                        SLOT(OnResponse(uint, QVariantMap, QDBusMessage)));
}

QString PortalRequests::Send(const QString& method, const QVariantList& arguments, QVariantMap options,
                             Handler handler)
{
    const QString token = QStringLiteral("vantroo_r%1").arg(++FNext);
    options.insert(QStringLiteral("handle_token"), token);
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(FSender, token);
    Listen(path, true);
    FPending[path] = std::move(handler);
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcutsInterface, method);
    call.setArguments(QVariantList(arguments) << options);
    ++FSent;
    // The call itself answers at once with the request's path; the user's
    // answer comes later, in the Response, and is waited for without limit.
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        const auto pending = FPending.find(path);
        if (pending == FPending.end())
            return;  // answered already, or forgotten
        if (reply.isError()) {
            Handler failed = std::move(pending->second);
            FPending.erase(pending);
            Listen(path, false);
            failed(kPortalOther, {});
            return;
        }
        // A front end older than the token rules answers on a path of its own.
        const QString actual = reply.value().path();
        if (actual != path) {
            FMoved[path] = actual;
            FPending[actual] = std::move(pending->second);
            FPending.erase(path);
            Listen(path, false);
            Listen(actual, true);
        }
    });
    return path;
}

void PortalRequests::OnResponse(uint response, const QVariantMap& results, const QDBusMessage& message)
{
    const auto pending = FPending.find(message.path());
    if (pending == FPending.end())
        return;
    Handler handler = std::move(pending->second);
    FPending.erase(pending);
    Listen(message.path(), false);
    handler(response, results);
}

void PortalRequests::Abandon(const QString& requestPath)
{
    // A front end older than the token rules may have moved it.
    const auto moved = FMoved.find(requestPath);
    const QString path = moved == FMoved.end() ? requestPath : moved->second;
    if (FPending.erase(path) == 0)
        return;
    Listen(path, false);
    FBus.asyncCall(QDBusMessage::createMethodCall(kPortalService, path, kRequestInterface, QStringLiteral("Close")));
}

void PortalRequests::CloseSession(const QString& path, std::function<void()> done)
{
    const QDBusMessage close = QDBusMessage::createMethodCall(
        kPortalService, path, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close"));
    if (path.isEmpty()) {
        if (done)
            QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
        return;
    }
    if (!done) {
        FBus.asyncCall(close);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(close), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done();
    });
}

QString PortalRequests::SessionPathFor(const QString& token) const
{
    return QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2").arg(FSender, token);
}

void PortalRequests::Forget()
{
    for (const auto& pending : std::exchange(FPending, {}))
        Listen(pending.first, false);
    FMoved.clear();
}

}  // namespace vantroo
