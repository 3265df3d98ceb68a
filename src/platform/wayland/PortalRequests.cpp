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

HostRegistration RegisterWithHost(const QDBusConnection& bus, const QString& applicationId, std::string* error)
{
    if (applicationId.isEmpty() || !bus.isConnected())
        return HostRegistration::NoRegistry;
    QDBusMessage registration = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
        QStringLiteral("Register"));
    registration << applicationId << QVariantMap();
    // Waited for, so it comes first.
    const QDBusMessage reply = QDBusConnection(bus).call(registration, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return HostRegistration::Registered;
    // An older front end: it names Vantroo as it always did.
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
        return HostRegistration::NoRegistry;
    *error = reply.errorMessage().toStdString();
    return HostRegistration::Refused;
}

bool OffersGlobalShortcuts(const QDBusConnection& bus, std::string* why)
{
    if (!bus.isConnected()) {
        *why = "no session bus";
        return false;
    }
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

void CloseStaleBackEndSessions(const QDBusConnection& bus, const std::vector<QString>& paths)
{
    if (!bus.interface())
        return;
    for (const char* backEnd : {"org.freedesktop.impl.portal.desktop.kde", "org.freedesktop.impl.portal.desktop.gnome"}) {
        const QString name = QString::fromLatin1(backEnd);
        if (!bus.interface()->isServiceRegistered(name).value())
            continue;
        for (const QString& path : paths) {
            if (path.isEmpty())
                continue;
            // Waited for, so the new session does not come first.
            QDBusConnection(bus).call(QDBusMessage::createMethodCall(name, path, QStringLiteral("org.freedesktop.impl.portal.Session"),
                                                                     QStringLiteral("Close")),
                                      QDBus::Block, 1000);
        }
    }
}

PortalRequests::PortalRequests(QDBusConnection bus, int callTimeoutMs)
    : FBus(std::move(bus)), FCallTimeoutMs(callTimeoutMs)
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

void PortalRequests::Send(const QString& method, const QVariantList& arguments, QVariantMap options,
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
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call, FCallTimeoutMs), this);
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
            FPending[actual] = std::move(pending->second);
            FPending.erase(path);
            Listen(path, false);
            Listen(actual, true);
        }
    });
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

void PortalRequests::CloseSession(const QString& path)
{
    if (path.isEmpty())
        return;
    FBus.asyncCall(QDBusMessage::createMethodCall(kPortalService, path, QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")));
}

void PortalRequests::Forget()
{
    for (const auto& pending : std::exchange(FPending, {}))
        Listen(pending.first, false);
}

}  // namespace vantroo
