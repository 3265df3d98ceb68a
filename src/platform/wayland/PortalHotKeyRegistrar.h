#pragma once
// System-wide hot keys of a Wayland session: the desktop portal's global
// shortcuts (org.freedesktop.portal.GlobalShortcuts) on the session bus.
//
// What the desktops do, measured, and what Vantroo does about it:
// - Each combination has a stable id ("vantroo_49227", from its shortcut
//   code), so the desktop finds its stored assignment, and the user's own
//   reassignment, again at the next start.
// - One session holds the whole set: KDE drops the application's other
//   shortcuts at each session's bind, and GNOME replaces the application's
//   stored set with the one bound last. The whole set is bound at start and
//   again whenever it changes.
// - A changed set goes to a new session, made once the old one is closed:
//   GNOME 48 neither moves a held key to another session nor keeps a closed
//   session's keys.
// - Desktops ask the user about ids they have not stored (GNOME 48 and 51;
//   Plasma 6.7, "Global Shortcuts Requested"), and the answer may come after
//   minutes: nothing here waits for it or times it out. It is honoured
//   whenever it comes; an unanswered dialog is never asked again by itself,
//   so dialogs never stack. A change of the set during a bind waits for that
//   bind's answer, then the newest set is bound once.
// - A bind answered without a list (a cancelled dialog: KDE answers 1,
//   GNOME 2) binds nothing, and the keys held before went with their
//   session: the ids the desktop had not bound before are answered
//   NotApproved and not asked for again by themselves (cancelling on Plasma
//   6.7 once made four more sessions in 70 ms); the set before is bound again
//   once, stored already, so without a dialog. A failed bind of ids all bound
//   before answers them Refused, and nothing is asked again by itself.
// - What the answer lists is the truth, whatever its code (GNOME 48 answers
//   2 with the shortcuts it bound, and they fire).
// - Where KDE's shortcut service runs, it is asked what it holds after every
//   bind (KDE's portal reports the trigger asked for even where the service
//   gave the key to another program), and who holds a key it refused.
// - An empty trigger is a refusal only from a desktop that binds keys itself:
//   where KDE's service runs, or where the same answer binds others. An
//   answer whose every trigger is empty says nothing about any key (Hyprland's
//   portal registers the ids with the compositor and the user binds keys in
//   Hyprland's configuration): Unknown, and presses are taken all the same.
//   An id missing from a list is refused.
// - Plasma 5.27 binds only the shortcuts named in a non-standard `shortcuts`
//   option of CreateSession (its BindShortcuts binds nothing); later front
//   ends drop the option, so it is always sent. It names its store after the
//   session token where the application has no registered id: the same token
//   every time there.
// - After the portal restarts, the back ends still hold the sessions the old
//   front end made: they are closed there first (Plasma 5.27 refuses a new
//   session at the same path, GNOME 48 sends presses to the old one); then
//   the set is bound again and every owner is answered anew.
// - Vantroo names itself to the host registry (front end 1.20+) once per
//   connection, before any other portal call; a second Register is refused.
//   It names itself again only to a front end that really came back (a new
//   unique name), not when the bus merely reports the portal it started.
//
// Whether the desktop asks for approval (AsksForApproval): known before any
// bind where GNOME's back end serves (GNOME 48 and 51 always ask), or where
// the interface is version 2 or later (front end 1.22: GNOME 51, Plasma 6.7;
// Plasma 6.3 and 5.27 have version 1 and ask nothing) without Hyprland's back
// end; learnt where a bind of ids the desktop had not bound is answered
// 1.5 s or more after it was sent (desktops that do not ask answer in under
// 0.1 s; a person takes longer).

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hotkeys/HotKeyRegistrar.h"
#include "hotkeys/ShortcutCode.h"
#include "platform/wayland/KdeShortcutService.h"
#include "platform/wayland/PortalRequests.h"
#include "platform/wayland/PortalSession.h"

class QDBusMessage;
class QDBusServiceWatcher;

namespace vantroo {

class PortalHotKeyRegistrar final : public QObject, public IHotKeyRegistrar {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The portal does not serve Vantroo here: why, and whether the desktop
    // has the portal at all (so that another way is not its usual one).
    using CannotServeHandler = std::function<void(const std::string& why, bool offered)>;

    // Starts at once: names applicationId to the portal (where it keeps a
    // registry) and asks what it offers, without waiting. labels (may be
    // null) name keys in descriptions and tell whether the desktop's trigger
    // differs from the combination asked for. clock: steady_clock by default.
    PortalHotKeyRegistrar(QDBusConnection bus, const IKeyLabels* labels, QString applicationId = {},
                          Clock clock = {});
    ~PortalHotKeyRegistrar() override;
    PortalHotKeyRegistrar(const PortalHotKeyRegistrar&) = delete;
    PortalHotKeyRegistrar& operator=(const PortalHotKeyRegistrar&) = delete;

    // Called once, from the event loop, when the portal turns out not to
    // serve (no portal, no global shortcuts, the application id refused, no
    // session, or a first bind that fails). No owner has been answered then.
    void SetCannotServeHandler(CannotServeHandler handler) { FOnCannotServe = std::move(handler); }

    void SetHandlers(PressHandler onPress, AnswerHandler onAnswer) override;
    void Request(const std::vector<BindingRequest>& set) override;
    bool AsksForApproval() const override;
    void AskAgain() override;
    std::string PressActivationToken() const override { return FPressToken; }

    // A combination's shortcut id ("vantroo_49227"): valid as a portal token.
    static QString IdFor(HotKeyCombination combination);

    // For the tests: the session's stage and the requests sent so far.
    PortalStage Stage() const { return FSession.Stage; }
    int RequestsSent() const { return FRequests.Sent(); }

private Q_SLOTS:
    void OnActivated(const QDBusMessage& message);
    void OnDeactivated(const QDBusMessage& message);
    void OnShortcutsChanged(const QDBusMessage& message);
    void OnPortalOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    // One binding of the set as requested, and what the desktop said of it.
    struct Wanted {
        BindingRequest Request;
        QString Id;
        bool Sendable = false;  // the portal can take it, and no owner before holds its combination
        std::optional<BindingAnswer> Answer;  // the last one given
        bool Held = false;  // refused or not approved: not asked for again by itself
        bool Down = false;  // between Activated and Deactivated
    };
    // What the desktop said in the answer just in: triggers by id (none: no
    // list), and who holds the keys it refused, where KDE tells.
    struct Said {
        std::optional<std::map<QString, QString>> Triggers;
        std::map<QString, HotKeyHolder> Holders;
    };

    // The session at the front end (made, being made, or closing).
    struct Session {
        QString Path;   // "" when none
        QString Token;  // the last one used, also once closed
        // What it was asked for (ids and combinations), less what the
        // desktop refused since: what it holds or answers for.
        std::vector<std::pair<QString, HotKeyCombination>> Asked;
        QString BindRequest;  // the BindShortcuts request under way
        std::chrono::steady_clock::time_point BindSent;
        Said Answer;  // what the answer just in said
        std::map<QString, BindingAnswer> Answers;  // by id, as its last list said
    };

    void Feed(PortalEvent event);
    void Run(const PortalAction& action);
    PortalFacts Facts() const;
    QStringList IdsToSend() const;

    void SendRegister();
    void SendProbe();
    void CreateSession();
    void ListShortcuts();
    void BindShortcuts();
    void CheckHeld();
    void Deliver(bool listed, bool all);
    void Answer(std::vector<std::pair<const void*, BindingAnswer>> answers);
    void NoteLateness();
    // Runs the reply only if no front end came or went and no bind was
    // given up since it was asked.
    std::function<void()> WhileCurrent(std::function<void()> reply);

    PortalShortcuts ShortcutsOf(const std::vector<std::pair<QString, HotKeyCombination>>& set) const;
    Wanted* FindById(const QString& id);

    QDBusConnection FBus;
    const IKeyLabels* FLabels;
    QString FApplicationId;
    Clock FClock;
    PortalRequests FRequests;
    KdeShortcutService FKde;
    std::unique_ptr<QDBusServiceWatcher> FWatcher;
    PressHandler FOnPress;
    AnswerHandler FOnAnswer;
    CannotServeHandler FOnCannotServe;

    PortalSession FSession;
    std::deque<PortalEvent> FEvents;  // fed while an event is being handled
    bool FFeeding = false;
    unsigned FEpoch = 0;              // a front end came or went, or a bind was given up

    std::vector<Wanted> FWanted;      // the set, in the order asked
    Session FOpen;
    std::set<QString> FStored;          // ids the desktop bound in its last list
    std::vector<QString> FStaleSessions;  // left at the back ends by a front end that went

    PortalProbe FDesktop;
    QString FFrontEnd;  // the unique name of the front end Vantroo named itself to
    bool FFrontEndWent = false;  // since it last came
    bool FTokenNamesStore = false;  // the desktop keeps the keys under the session token
    bool FApprovalSeen = false;
    std::string FWhy;  // why the portal cannot serve
    std::string FPressToken;  // while a press is handled
};

}  // namespace vantroo
