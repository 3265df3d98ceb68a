#pragma once
// The desktop portal's request and response handshake on the session bus,
// for the GlobalShortcuts interface: each call returns a Request object whose
// Response signal carries the answer. Subscribed before the call, so an
// early answer is not missed.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QDBusMessage;

namespace vantroo {

// One element of the portal's a(sa{sv}) lists of shortcuts.
struct PortalShortcut {
    QString Id;
    QVariantMap Properties;
};
using PortalShortcuts = QList<PortalShortcut>;

}  // namespace vantroo

Q_DECLARE_METATYPE(vantroo::PortalShortcut)

namespace vantroo {

inline constexpr uint kPortalSuccess = 0;
inline constexpr uint kPortalCancelled = 1;
inline constexpr uint kPortalOther = 2;

// The triggers of the shortcuts an answer lists, by id ("" = not bound);
// nothing when the answer lists none at all (no "shortcuts" key).
std::optional<std::map<QString, QString>> TriggersOfAnswer(const QVariantMap& results);
std::map<QString, QString> TriggersOfList(const QVariant& shortcuts);
// The session handle of a CreateSession answer ("" when none).
QString SessionOfAnswer(const QVariantMap& results);

enum class HostRegistration { Registered, NoRegistry, Refused };

// Names the connection's application (the basename of its desktop file) to
// a front end that keeps the host application registry; it must come before
// any other portal call on bus. *error says why it was refused.
HostRegistration RegisterWithHost(const QDBusConnection& bus, const QString& applicationId, std::string* error);

// Whether the front end offers global shortcuts at all; *why says why not.
bool OffersGlobalShortcuts(const QDBusConnection& bus, std::string* why);

// The back ends keep the sessions of a front end that went away, with their
// keys: Plasma 5.27's refuses a new session at the same path, GNOME 48's
// sends the keys' presses to the old session, which no front end knows. They
// are closed at the back end, as the front end would have done.
void CloseStaleBackEndSessions(const QDBusConnection& bus, const std::vector<QString>& paths);

class PortalRequests : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(uint response, const QVariantMap& results)>;

    PortalRequests(QDBusConnection bus, int callTimeoutMs);

    // Calls method of the GlobalShortcuts interface with arguments, then
    // options (a handle token added). handler gets the Response; a call the
    // front end refuses is answered 2 without results.
    void Send(const QString& method, const QVariantList& arguments, QVariantMap options, Handler handler);
    // Ends a session; not waited for: the front end handles a connection's
    // calls in order.
    void CloseSession(const QString& path);
    // Forgets every request under way (the front end has gone).
    void Forget();
    int Sent() const { return FSent; }

private Q_SLOTS:
    void OnResponse(uint response, const QVariantMap& results, const QDBusMessage& message);

private:
    void Listen(const QString& path, bool on);

    QDBusConnection FBus;
    int FCallTimeoutMs;
    QString FSender;  // our unique name as it appears in request paths
    std::map<QString, Handler> FPending;  // by request path
    unsigned FNext = 0;
    int FSent = 0;
};

}  // namespace vantroo
