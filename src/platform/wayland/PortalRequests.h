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
// any other portal call on bus, and once per connection: a second Register
// is refused. answered runs in context's thread with the outcome, the
// unique name of the front end that answered ("" when none did) and why it
// refused.
using RegistrationAnswer = std::function<void(HostRegistration, const QString& frontEnd, const std::string& error)>;
void RegisterWithHost(const QDBusConnection& bus, const QString& applicationId, QObject* context,
                      RegistrationAnswer answered);

// What the front end offers and who serves behind it, as far as the bus tells.
struct PortalProbe {
    bool Offered = false;  // the front end has the GlobalShortcuts interface
    uint Version = 0;      // the interface's version (1.16-1.20: 1; 1.22: 2)
    QString FrontEnd;      // the unique name that answered
    std::string Why;       // why it is not offered
    bool Kde = false;      // KDE's shortcut service (org.kde.kglobalaccel)
    bool GnomeBackEnd = false;
    bool HyprlandBackEnd = false;
};
void ProbeGlobalShortcuts(const QDBusConnection& bus, QObject* context, std::function<void(const PortalProbe&)> answered);

// The back ends keep the sessions of a front end that went away, with their
// keys: Plasma 5.27's refuses a new session at the same path, GNOME 48's
// sends the keys' presses to the old session, which no front end knows. They
// are closed at the back end, as the front end would have done; done runs
// once every back end has answered.
void CloseStaleBackEndSessions(const QDBusConnection& bus, const std::vector<QString>& paths, QObject* context,
                               std::function<void()> done);

class PortalRequests : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(uint response, const QVariantMap& results)>;

    explicit PortalRequests(QDBusConnection bus);

    // Calls method of the GlobalShortcuts interface with arguments, then
    // options (a handle token added). handler gets the Response, however
    // late; a call the front end refuses is answered 2 without results.
    // Returns the request's path.
    QString Send(const QString& method, const QVariantList& arguments, QVariantMap options, Handler handler);
    // Gives up a request under way: its Response, if one comes, is dropped,
    // and the front end is asked to close it (a dialog with it).
    void Abandon(const QString& requestPath);
    // Ends a session; done (may be empty) runs when the front end has
    // answered.
    void CloseSession(const QString& path, std::function<void()> done = {});
    // Forgets every request under way (the front end has gone).
    void Forget();
    // The path of the session that token names on this connection.
    QString SessionPathFor(const QString& token) const;
    int Sent() const { return FSent; }

private Q_SLOTS:
    void OnResponse(uint response, const QVariantMap& results, const QDBusMessage& message);

private:
    void Listen(const QString& path, bool on);

    QDBusConnection FBus;
    QString FSender;  // our unique name as it appears in request paths
    std::map<QString, Handler> FPending;  // by request path
    std::map<QString, QString> FMoved;    // a request's own path -> the one the front end chose
    unsigned FNext = 0;
    int FSent = 0;
};

}  // namespace vantroo
