#include "platform/wayland/PortalSession.h"

namespace vantroo {

const char* PortalStageName(PortalStage stage)
{
    switch (stage) {
    case PortalStage::Registering: return "registering";
    case PortalStage::Probing: return "probing";
    case PortalStage::NoSession: return "no session";
    case PortalStage::Closing: return "closing";
    case PortalStage::Creating: return "creating";
    case PortalStage::Listing: return "listing";
    case PortalStage::Binding: return "binding";
    case PortalStage::Checking: return "checking";
    case PortalStage::Ready: return "ready";
    case PortalStage::PortalGone: return "portal gone";
    case PortalStage::CannotServe: return "cannot serve";
    }
    return "?";
}

bool AtRest(PortalStage stage)
{
    return stage == PortalStage::NoSession || stage == PortalStage::Ready;
}

PortalStep StepPortalSession(const PortalSession& session, const PortalEvent& event, const PortalFacts& facts)
{
    using Stage = PortalStage;
    using Event = PortalEvent::Kind;
    using Action = PortalAction::Kind;
    PortalStep step{session, {}};
    PortalSession& next = step.Next;
    const auto act = [&step](Action what) { step.Actions.push_back({what}); };
    const auto deliver = [&](bool listed) {
        step.Actions.push_back({Action::Deliver, listed, session.AnswerAll});
        next.AnswerAll = false;
    };
    const auto giveUp = [&](bool offered) {
        next.Stage = Stage::CannotServe;
        next.HasSession = false;
        step.Actions.push_back({Action::GiveUp, false, false, offered});
    };
    const auto ready = [&] {
        if (facts.Kde) {
            next.Stage = Stage::Checking;
            act(Action::CheckHeld);
        } else {
            next.Stage = Stage::Ready;
            deliver(true);
        }
    };

    if (session.Stage == Stage::CannotServe)
        return step;

    // The front end's comings and goings, whatever the stage. Its requests
    // went with it; the sessions it made live on at the back ends (Plasma
    // 5.27 refuses a new one at the same path, GNOME 48 sends presses to the
    // old one), so they are closed there before the next is made.
    if (event.What == Event::PortalGone || event.What == Event::PortalBack) {
        if (session.Stage != Stage::PortalGone) {
            next.Stale = session.Stale || session.HasSession;
            next.HasSession = false;
            next.Registry = false;
            next.RegistryRefused = false;
            next.Stage = Stage::PortalGone;
            act(Action::Forget);
        }
        if (event.What == Event::PortalBack) {
            // A new front end knows nothing of Vantroo: named first, as at
            // start; then every owner is answered anew.
            next.Stage = Stage::Registering;
            next.AnswerAll = true;
            act(Action::Register);
        }
        return step;
    }
    if (event.What == Event::AskAgain)
        next.AnswerAll = true;

    switch (session.Stage) {
    case Stage::Registering:
        if (event.What == Event::Registered) {
            next.Registry = event.Ok;
            next.RegistryRefused = event.Refused;
            next.Stage = Stage::Probing;
            act(Action::Probe);
        }
        break;
    case Stage::Probing:
        if (event.What != Event::Probed)
            break;
        if (!event.Ok || session.RegistryRefused) {
            giveUp(event.Ok);
        } else if (session.Stale) {
            next.Stage = Stage::Closing;
            act(Action::CloseStale);
        } else {
            next.Stage = Stage::NoSession;
        }
        break;
    case Stage::NoSession:
        // No empty bind: Plasma 5.27 would open its settings.
        if (((event.What == Event::Review && facts.Owed) || event.What == Event::AskAgain) && !facts.NothingToSend) {
            next.Stage = Stage::Creating;
            next.HasSession = true;
            act(Action::Create);
        }
        break;
    case Stage::Ready:
        // A changed set goes to a new session, made once the old one is
        // closed: GNOME 48 neither moves a held key to another session nor
        // keeps a closed session's keys, and KDE drops the application's
        // other shortcuts at each bind anyway.
        if ((event.What == Event::Review && facts.Owed) || event.What == Event::AskAgain) {
            next.Stage = Stage::Closing;
            act(Action::CloseSession);
        }
        break;
    case Stage::Closing:
        if (event.What == Event::Closed) {
            next.HasSession = false;
            next.Stale = false;
            next.Stage = Stage::NoSession;
        }
        break;
    case Stage::Creating:
        if (event.What != Event::Created)
            break;
        if (!event.Ok) {
            next.HasSession = false;
            if (!session.Served) {
                giveUp(true);
            } else {
                next.Stage = Stage::NoSession;
                deliver(false);
            }
        } else if (event.Listed) {
            next.Served = true;
            ready();
        } else if (session.Registry && !session.Served) {
            // A newer front end may still turn the application away
            // (GNOME's does, for an id it does not take): asked what the
            // session holds before anything is bound, so that a "no" to
            // the first bind is the user's, not the desktop's.
            next.Stage = Stage::Listing;
            act(Action::List);
        } else {
            next.Stage = Stage::Binding;
            act(Action::Bind);
        }
        break;
    case Stage::Listing:
        if (event.What != Event::Listed)
            break;
        if (!event.Ok) {
            act(Action::CloseSession);
            giveUp(true);
        } else {
            next.Served = true;
            next.Stage = Stage::Binding;
            act(Action::Bind);
        }
        break;
    case Stage::Binding:
        if (event.What == Event::BindAnswered) {
            // The list is the truth, whatever the code: GNOME 48 answers 2
            // with the shortcuts it bound, and they work.
            if (event.Listed) {
                next.Served = true;
                ready();
            } else if (!session.Served && !event.Ok) {
                // No list from a front end that never served: it cannot. A
                // cancel (1) is the user's word all the same.
                act(Action::CloseSession);
                giveUp(true);
            } else {
                next.Served = true;
                // The user said no (or the back end failed): the session
                // holds nothing; it goes before anything else is made.
                next.Stage = Stage::Closing;
                deliver(false);
                act(Action::CloseSession);
            }
        } else if (event.What == Event::AskAgain) {
            // The user's word, about a dialog that may never answer: that
            // bind is given up and the set asked for anew, once.
            next.Stage = Stage::Closing;
            act(Action::Abandon);
            act(Action::CloseSession);
        }
        break;
    case Stage::Checking:
        if (event.What == Event::Checked) {
            next.Stage = Stage::Ready;
            deliver(true);
        }
        break;
    case Stage::PortalGone:
    case Stage::CannotServe:
        break;
    }
    return step;
}

}  // namespace vantroo
