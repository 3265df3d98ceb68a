#pragma once
// System-wide hot keys of a Wayland session: the desktop portal's global
// shortcuts (org.freedesktop.portal.GlobalShortcuts) on the session bus.
//
// One portal session per binding, its token and its shortcut's id derived
// from the shortcut code, so the desktop finds its stored assignment (and the
// user's own reassignment) again at the next start. The portal answers later;
// Register waits for the answer in a nested event loop, as a modal dialog
// does, and no answer in time counts as a refusal.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hotkeys/HotKeyRegistrar.h"
#include "hotkeys/ShortcutCode.h"

class QDBusMessage;
class QDBusObjectPath;
class QDBusServiceWatcher;
class QEventLoop;

namespace vantroo {

class PortalHotKeyRegistrar final : public QObject, public IHotKeyRegistrar {
    Q_OBJECT
public:
    struct Timeouts {
        int SessionMs = 10000;
        // The desktop may ask the user to confirm (GNOME, Plasma 6): the
        // wait is then the user's.
        int BindMs = 120000;
    };

    // Whether bus offers the portal's global shortcuts; *why says why not.
    // Tells the portal who Vantroo is first (see RegisterApplication).
    static bool Available(const QDBusConnection& bus, const QString& applicationId, std::string* why);

    // Names the connection's application (the basename of its desktop file)
    // to portal front ends that offer the host application registry, so the
    // desktop's dialogs and settings name Vantroo. It must come before any
    // other portal call on bus; a front end without the registry is left as
    // it is.
    static void RegisterApplication(const QDBusConnection& bus, const QString& applicationId);

    // labels (may be null) name keys in descriptions and tell whether the
    // desktop's trigger differs from the combination asked for;
    // applicationId is registered again whenever the portal comes back.
    PortalHotKeyRegistrar(QDBusConnection bus, const IKeyLabels* labels, Timeouts timeouts,
                          QString applicationId = {});
    ~PortalHotKeyRegistrar() override;
    PortalHotKeyRegistrar(const PortalHotKeyRegistrar&) = delete;
    PortalHotKeyRegistrar& operator=(const PortalHotKeyRegistrar&) = delete;

    bool Register(const void* owner, unsigned modifiers, std::uint8_t vk,
                  PressHandler onPress) override;
    void Unregister(const void* owner) override;
    void Expect(const std::vector<HotKeyCombination>& combinations) override;
    std::string DesktopTrigger(const void* owner) const override;
    // Where the desktop's shortcut service tells (KDE): who has the key.
    HotKeyHolder Holder(HotKeyCombination combination) override;

    // The session token and shortcut id of a combination ("vantroo_49227").
    static QString TokenFor(HotKeyCombination combination);
    // The XDG shortcut trigger of a combination ("CTRL+ALT+k"); "" when the
    // key has no keysym.
    static QString TriggerFor(HotKeyCombination combination);

    // Requests sent to the portal so far (for the tests and the benchmark).
    int RequestsSent() const { return FRequestsSent; }
    // Called after the portal came back and every binding was asked for
    // again, with those the desktop refused this time.
    using RebindHandler = std::function<void(const std::vector<HotKeyCombination>& refused)>;
    void SetRebindHandler(RebindHandler handler) { FOnRebound = std::move(handler); }

private Q_SLOTS:
    void OnResponse(uint response, const QVariantMap& results, const QDBusMessage& message);
    void OnActivated(const QDBusMessage& message);
    void OnDeactivated(const QDBusMessage& message);
    void OnShortcutsChanged(const QDBusMessage& message);
    void OnPortalOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    enum class State { Creating, Binding, Checking, Bound, Refused };

    struct Binding {
        const void* Owner = nullptr;  // null while only expected
        HotKeyCombination Combination;
        QString Token;
        QString SessionPath;  // known once the session exists
        State Stage = State::Creating;
        std::string DesktopTrigger;
        PressHandler OnPress;
        bool Down = false;  // between Activated and Deactivated
    };
    using BindingPtr = std::shared_ptr<Binding>;
    using ResponseHandler = std::function<void(uint response, const QVariantMap& results)>;

    void StartBinding(const BindingPtr& binding);
    void AfterCreateSession(const BindingPtr& binding, uint response, const QVariantMap& results);
    void AfterBind(const BindingPtr& binding, uint response, const QVariantMap& results);
    void CheckWithKGlobalAccel(const BindingPtr& binding, const QString& trigger);
    void Finish(const BindingPtr& binding, bool bound, const QString& trigger);
    bool SendRequest(const QString& method, const QVariantList& arguments, const QString& token,
                     ResponseHandler handler);
    void CloseSession(const BindingPtr& binding);
    void CloseStaleBackEndSessions(const std::vector<QString>& paths);
    bool WaitFor(const std::function<bool()>& done, int timeoutMs);
    void Wake();
    void DropUnclaimed();
    BindingPtr Find(const void* owner) const;
    bool Taken(HotKeyCombination combination, const void* except) const;
    std::string DifferingTrigger(HotKeyCombination combination, const QString& trigger) const;

    QDBusConnection FBus;
    const IKeyLabels* FLabels;
    Timeouts FTimeouts;
    QString FSender;  // our unique name as it appears in request paths
    std::vector<BindingPtr> FBindings;
    std::vector<BindingPtr> FExpected;  // answered for Expect, not yet claimed
    std::map<QString, ResponseHandler> FRequests;  // by request path
    std::vector<QEventLoop*> FLoops;
    std::unique_ptr<QDBusServiceWatcher> FWatcher;
    RebindHandler FOnRebound;
    QString FApplicationId;
    int FRequestsSent = 0;
    unsigned FNextRequest = 0;
    bool FDropScheduled = false;
};

}  // namespace vantroo
