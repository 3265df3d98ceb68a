#pragma once
// System-wide hot keys of a Wayland session: the desktop portal's global
// shortcuts (org.freedesktop.portal.GlobalShortcuts) on the session bus.
//
// One portal session holds every keyed shortcut, each under a stable id
// derived from its shortcut code, so the desktop finds its stored assignment
// (and the user's own reassignment) again. The whole set is bound at every
// start and again whenever it changes: desktops replace an application's
// stored set with the one bound last, and ask the user only about ids they
// have not stored. A new set goes to a new session, made once the old one is
// closed (GNOME 48 neither moves a held key to another session nor keeps a
// closed session's keys); a refused change binds the set before it again.
//
// What the desktop's answer lists is the truth, whatever its code (GNOME 48
// answers 2 with the shortcuts it bound); where KDE's shortcut service runs,
// it is asked what it holds after every bind. Register waits for the answer
// in a nested event loop, as a modal dialog does; no answer in time counts as
// a refusal.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hotkeys/HotKeyRegistrar.h"
#include "hotkeys/ShortcutCode.h"
#include "platform/wayland/KdeShortcutService.h"
#include "platform/wayland/PortalRequests.h"

class QDBusMessage;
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

    // labels (may be null) name keys in descriptions and tell whether the
    // desktop's trigger differs from the combination asked for;
    // applicationId is told to the portal first, and again whenever the
    // portal comes back.
    PortalHotKeyRegistrar(QDBusConnection bus, const IKeyLabels* labels, Timeouts timeouts,
                          QString applicationId = {});
    ~PortalHotKeyRegistrar() override;
    PortalHotKeyRegistrar(const PortalHotKeyRegistrar&) = delete;
    PortalHotKeyRegistrar& operator=(const PortalHotKeyRegistrar&) = delete;

    // Whether the portal serves Vantroo here: it offers global shortcuts,
    // accepts the application id where it keeps a registry, and there
    // answers a first session, which the first bind then uses. False with
    // *why; *offered tells whether the desktop has the portal at all (so
    // that another way is not its usual one).
    bool Open(std::string* why, bool* offered = nullptr);

    bool Register(const void* owner, unsigned modifiers, std::uint8_t vk,
                  PressHandler onPress) override;
    void Unregister(const void* owner) override;
    void Expect(const std::vector<HotKeyCombination>& combinations) override;
    std::string DesktopTrigger(const void* owner) const override;
    std::string PressActivationToken() const override { return FPressToken; }
    // Where the desktop's shortcut service tells (KDE): who has the key.
    HotKeyHolder Holder(HotKeyCombination combination) override;

    // A combination's shortcut id ("vantroo_49227"): valid as a portal token.
    static QString IdFor(HotKeyCombination combination);

    // Requests sent to the portal so far, and binds among them (for the tests).
    int RequestsSent() const { return FRequests.Sent(); }
    int BindsSent() const { return FBindsSent; }
    // Called after the portal came back and the set was bound again, with
    // those the desktop refused this time; and with the keys lost when a
    // bind no registration waits for is refused (a Delete's, or the set
    // bound again after a refused change).
    using RebindHandler = std::function<void(const std::vector<HotKeyCombination>& refused)>;
    void SetRebindHandler(RebindHandler handler) { FOnRebound = std::move(handler); }

private Q_SLOTS:
    void OnActivated(const QDBusMessage& message);
    void OnDeactivated(const QDBusMessage& message);
    void OnShortcutsChanged(const QDBusMessage& message);
    void OnPortalOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    struct Shortcut {
        const void* Owner = nullptr;  // null while only expected
        HotKeyCombination Combination;
        QString Id;
        PressHandler OnPress;
        std::string DesktopTrigger;
        bool Down = false;  // between Activated and Deactivated
    };
    using ShortcutPtr = std::shared_ptr<Shortcut>;
    enum class Outcome { Bound, Refused, Failed };
    // One bind of the whole set, under way.
    struct Bind {
        unsigned Generation = 0;
        QString Token;
        QString SessionPath;  // known once the session exists
        bool NewSession = true;
        bool AfterReturn = false;  // the portal came back
        bool DroppedKeys = false;  // the session holding keys was closed for it
        bool Automatic = false;    // no registration asked for it
        std::vector<ShortcutPtr> Set;
    };

    unsigned RequestBind(bool automatic, bool afterReturn = false);
    void StartBind(bool automatic, bool afterReturn);
    void AfterCreateSession(unsigned generation, uint response, const QVariantMap& results);
    void SendBind(unsigned generation);
    void AfterBind(unsigned generation, uint response, const QVariantMap& results);
    void CheckHeld(unsigned generation, const std::map<QString, QString>& triggers);
    // notApproved: the ids the user said no to in this bind.
    void FinishBind(Outcome outcome, const std::map<QString, QString>& triggers = {},
                    const QStringList& notApproved = {});
    void ScheduleRebind();
    bool WaitFor(const std::function<bool()>& done, int timeoutMs);
    void Wake();
    void DropUnclaimed();
    PortalShortcuts ShortcutsOf(const std::vector<ShortcutPtr>& set) const;
    QStringList IdsOf(const std::vector<ShortcutPtr>& set) const;
    bool Holds(const ShortcutPtr& shortcut) const;
    ShortcutPtr Find(const void* owner) const;
    bool Taken(HotKeyCombination combination, const void* except) const;
    bool IsBound(const QString& id) const;

    QDBusConnection FBus;
    const IKeyLabels* FLabels;
    Timeouts FTimeouts;
    QString FApplicationId;
    PortalRequests FRequests;
    KdeShortcutService FKde;
    std::unique_ptr<QDBusServiceWatcher> FWatcher;
    RebindHandler FOnRebound;

    std::vector<ShortcutPtr> FShortcuts;  // the set: registered, and expected at start
    QString FSessionPath;                 // the session whose bindings hold
    QString FSessionToken;
    bool FSessionBound = false;           // false: the first session, not bound yet
    std::map<QString, QString> FBound;    // id -> trigger, as the last bind left them
    bool FRegistered = false;             // the front end knows Vantroo's id
    bool FServed = false;                 // the portal has answered with a list
    bool FTokenNamesStore = false;        // the desktop keeps the keys under the session token
    std::optional<Bind> FBind;
    bool FBindAgain = false;
    bool FBindAgainAfterReturn = false;
    bool FBindAgainAutomatic = false;
    unsigned FGeneration = 0;
    unsigned FDoneGeneration = 0;
    QStringList FRefusedSet;  // the last set the desktop refused
    QStringList FNotApproved;  // ids the user said no to in the last refused change
    QTimer FStageTimer;
    // A bind the portal took with it when it went: its waiters wait for the
    // portal's return this long.
    unsigned FAwaitedGeneration = 0;
    QTimer FReturnTimer;
    bool FRebindScheduled = false;
    bool FDropScheduled = false;
    int FBindsSent = 0;
    std::vector<QEventLoop*> FLoops;
    std::string FPressToken;  // while a press is handled
};

}  // namespace vantroo
