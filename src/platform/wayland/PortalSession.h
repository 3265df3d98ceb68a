#pragma once
// The life of Vantroo's global-shortcuts session with the desktop portal,
// as one state and one transition function: what to send next, given what
// the portal just answered. No bus, no toolkit, no clock: the registrar
// feeds it events and carries out its actions.
//
// Nothing here waits for time. A stage lasts until the portal answers, be it
// after ten minutes (a person in front of an approval dialog); no timeout
// turns into a refusal or a second bind.

#include <string>
#include <vector>

namespace vantroo {

enum class PortalStage {
    Registering,  // naming Vantroo to the front end's host registry
    Probing,      // asking whether the front end offers global shortcuts
    NoSession,    // served; no session open (no keys, or the last one closed)
    Closing,      // a session closing before the next one is made
    Creating,     // CreateSession under way (Plasma 5.27 binds here)
    Listing,      // a first session asked what it holds: the front end's word that it serves
    Binding,      // BindShortcuts under way: the desktop may be asking the user
    Checking,     // KDE's shortcut service asked what it really holds
    Ready,        // the session holds the set as last answered
    PortalGone,   // the front end left the bus; waiting for it to come back
    CannotServe,  // the portal does not serve Vantroo here; told once, nothing more
};

const char* PortalStageName(PortalStage stage);

struct PortalSession {
    PortalStage Stage = PortalStage::Registering;
    bool HasSession = false;       // a session is open at the front end
    bool Served = false;           // the front end has answered a list of shortcuts
    bool Registry = false;         // the front end keeps the host application registry
    bool RegistryRefused = false;  // and did not take Vantroo's id
    bool Stale = false;            // a front end that went left sessions at the back end
    bool AnswerAll = false;        // the next answers go to every owner (the portal came back, the user asked again)
    bool operator==(const PortalSession&) const = default;
};

struct PortalEvent {
    enum class Kind {
        Registered,    // Ok: the registry took Vantroo's id; Refused: it did not; neither: no registry
        Probed,        // Ok: the front end offers global shortcuts
        Created,       // Ok: a session was made; Listed: its answer bound the set (Plasma 5.27)
        Listed,        // Ok: the first session's list came
        BindAnswered,  // Listed: the answer lists the shortcuts (whatever its code); Ok: code 1, the user cancelled
        Checked,       // KDE's shortcut service answered
        Closed,        // the session, or the sessions a gone front end left, closed
        PortalGone,
        PortalBack,
        Review,   // the set to send may differ from the session's (fed after every change and every rest)
        AskAgain, // the user's word: bind the set again once
    };
    Kind What;
    bool Ok = false;
    bool Refused = false;
    bool Listed = false;
};

// What the registrar knows when an event comes, beyond the session's state.
struct PortalFacts {
    bool Owed = false;       // the set to send differs from what the session holds or was asked
    bool NothingToSend = true;
    bool Kde = false;        // KDE's shortcut service is on the bus
};

struct PortalAction {
    enum class Kind {
        Register,      // name Vantroo to the registry (or feed Registered at once without an id)
        Probe,         // ask for the interface's version and the back ends on the bus
        CloseSession,  // close the open session and wait for the reply (then Closed)
        CloseStale,    // close at the back ends the sessions a gone front end kept (then Closed)
        Create,        // CreateSession with the set to send
        List,          // ListShortcuts of the new session
        Bind,          // BindShortcuts of the set to send
        Abandon,       // forget the bind under way (and close its request)
        CheckHeld,     // ask KDE's service what it holds, and who holds what it does not
        Deliver,       // answer the owners from the answer just in (Listed: it had a list)
        Forget,        // drop every request under way: the front end is gone
        GiveUp,        // the portal cannot serve here (Offered: it exists all the same)
    };
    Kind What;
    bool Listed = false;   // Deliver
    bool All = false;      // Deliver: every owner, not only those whose answer changed
    bool Offered = false;  // GiveUp
    bool operator==(const PortalAction&) const = default;
};

struct PortalStep {
    PortalSession Next;
    std::vector<PortalAction> Actions;
};

// The one transition function.
PortalStep StepPortalSession(const PortalSession& session, const PortalEvent& event, const PortalFacts& facts);

// The stages in which the session waits for nothing (a Review may start work).
bool AtRest(PortalStage stage);

}  // namespace vantroo
