#include "platform/x11/X11HotKeyRegistrar.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a field "explicit", a C++ keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "platform/linux/VirtualKeys.h"

namespace vantroo {

namespace {

constexpr std::uint16_t kModifierBits = 0xFF;
constexpr std::uint8_t kEventTypeMask = 0x7F;  // clears the "sent by a client" bit

template <typename T>
bool Contains(const std::vector<T>& items, const T& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

std::unique_ptr<X11HotKeyRegistrar> X11HotKeyRegistrar::Create(std::string* error,
                                                               const char* displayName)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        if (error) {
            const char* name = displayName ? displayName : std::getenv("DISPLAY");
            if (name && *name)
                *error = std::string("Cannot open the X display \"") + name + "\".";
            else
                *error = "No X display: DISPLAY is not set.";
        }
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        xcb_disconnect(connection);
        if (error)
            *error = "The X display has no screen " + std::to_string(screenNumber) + ".";
        return nullptr;
    }
    return std::unique_ptr<X11HotKeyRegistrar>(
        new X11HotKeyRegistrar(connection, screens.data->root));
}

X11HotKeyRegistrar::X11HotKeyRegistrar(xcb_connection_t* connection, xcb_window_t root)
    : PerKeyRegistrar([](std::function<void()> call) {
          QTimer::singleShot(0, QCoreApplication::instance(), std::move(call));
      }),
      FConnection(connection),
      FRoot(root)
{
    // Before the key symbols: from here on mapping changes arrive as XKB
    // events, which this connection then selects.
    SetUpXkb();
    FKeySymbols = xcb_key_symbols_alloc(FConnection);
    ReadNumLockMask();
    FNotifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(FConnection),
                                                  QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(),
                     [this] { SocketReadable(); });
    AfterRequests();
}

X11HotKeyRegistrar::~X11HotKeyRegistrar()
{
    FAlive.reset();
    for (const Registration& registration : FRegistrations)
        UngrabAll(registration.Grabs);
    FRegistrations.clear();
    FNotifier.reset();
    xcb_key_symbols_free(FKeySymbols);
    xcb_disconnect(FConnection);
}

void X11HotKeyRegistrar::SetConnectionLostHandler(std::function<void()> handler)
{
    FOnConnectionLost = std::move(handler);
}

bool X11HotKeyRegistrar::Plan(HotKeyCombination combination, Registration* planned)
{
    if (FConnectionLost || (combination.Modifiers & ~unsigned(kModAlt | kModControl | kModShift)) != 0)
        return false;
    const xcb_keysym_t keysym = KeysymForVirtualKey(combination.Vk);
    if (keysym == 0)
        return false;
    std::uint16_t mask = 0;
    if (combination.Modifiers & kModShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (combination.Modifiers & kModControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (combination.Modifiers & kModAlt)
        mask |= XCB_MOD_MASK_1;
    planned->Keysym = keysym;
    planned->Modifiers = mask;
    planned->Grabs = GrabsFor(keysym, mask);
    return !planned->Grabs.empty();
}

bool X11HotKeyRegistrar::Overlaps(const Registration& planned) const
{
    // X accepts a second grab of the same key by the same client without a
    // word, so a key that another owner holds (two virtual-key codes of one
    // keysym, or two keysyms on one key) is refused here.
    return std::any_of(FRegistrations.begin(), FRegistrations.end(), [&](const Registration& held) {
        return !held.Lost && held.Owner != planned.Owner && held.Modifiers == planned.Modifiers
               && (held.Keysym == planned.Keysym || std::any_of(held.Grabs.begin(), held.Grabs.end(), [&](const Grab& grab) {
                       return Contains(planned.Grabs, grab);
                   }));
    });
}

BindingAnswer X11HotKeyRegistrar::BindOne(const BindingRequest& request)
{
    return BindMany({request}).front();
}

std::vector<BindingAnswer> X11HotKeyRegistrar::BindMany(const std::vector<BindingRequest>& requests)
{
    // Every grab is sent before the first answer is waited for; each owner
    // is granted whole or not at all. Those granted join FRegistrations as
    // they are checked, so a later one of the set that shares a key with
    // an earlier one is refused.
    std::vector<Registration> planned(requests.size());
    std::vector<bool> asked(requests.size(), false);
    std::vector<xcb_void_cookie_t> cookies;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        planned[i].Owner = requests[i].Owner;
        if (!Plan(requests[i].Combination, &planned[i]) || Overlaps(planned[i]))
            continue;
        const auto sharesWithEarlier = [&](std::size_t j) {
            return asked[j] && planned[j].Modifiers == planned[i].Modifiers
                   && (planned[j].Keysym == planned[i].Keysym
                       || std::any_of(planned[j].Grabs.begin(), planned[j].Grabs.end(),
                                      [&](const Grab& grab) { return Contains(planned[i].Grabs, grab); }));
        };
        bool shared = false;
        for (std::size_t j = 0; j < i && !shared; ++j)
            shared = sharesWithEarlier(j);
        if (shared)
            continue;
        // owner_events false: while the grab is active every key event
        // comes to this connection, not to a focused window of Vantroo's
        // own (which lives on Qt's connection).
        for (const Grab& grab : planned[i].Grabs)
            cookies.push_back(xcb_grab_key_checked(FConnection, 0, FRoot, grab.Mask, grab.Keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        asked[i] = true;
    }
    std::vector<BindingAnswer> answers(requests.size(), BindingAnswer::Refused());
    std::vector<Grab> released;
    std::size_t cookie = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (!asked[i])
            continue;
        std::vector<Grab> taken;
        for (const Grab& grab : planned[i].Grabs) {
            if (xcb_generic_error_t* error = xcb_request_check(FConnection, cookies[cookie++]))
                std::free(error);  // BadAccess: another client holds it
            else
                taken.push_back(grab);
        }
        // A broken connection answers no request with an error.
        if (taken.size() == planned[i].Grabs.size() && !xcb_connection_has_error(FConnection)) {
            FRegistrations.push_back(std::move(planned[i]));
            answers[i] = BindingAnswer::Bound();
        } else {
            released.insert(released.end(), taken.begin(), taken.end());
        }
    }
    UngrabAll(released);
    AfterRequests();
    return answers;
}

void X11HotKeyRegistrar::ReleaseOne(const void* owner)
{
    const auto found = std::find_if(FRegistrations.begin(), FRegistrations.end(),
                                    [owner](const Registration& r) { return r.Owner == owner; });
    if (found == FRegistrations.end())
        return;
    const std::vector<Grab> grabs = std::move(found->Grabs);
    FRegistrations.erase(found);
    UngrabAll(grabs);
    AfterRequests();
}

std::vector<xcb_keycode_t> X11HotKeyRegistrar::KeycodesFor(xcb_keysym_t keysym)
{
    // Keys whose unshifted symbol it is; only when there is none, keys that
    // give it on another level (the keypad digits sit behind Num Lock).
    // Otherwise Ctrl+Alt+< would also grab the comma key, whose Shift level
    // is "<" on the US layout.
    if (FUnshifted.empty()) {
        // One pass over the map for all keys, not one per key.
        const xcb_setup_t* setup = xcb_get_setup(FConnection);
        for (int keycode = setup->min_keycode; keycode <= setup->max_keycode; ++keycode) {
            const xcb_keysym_t unshifted = xcb_key_symbols_get_keysym(FKeySymbols, xcb_keycode_t(keycode), 0);
            if (unshifted != XCB_NO_SYMBOL)
                FUnshifted[unshifted].push_back(xcb_keycode_t(keycode));
        }
    }
    const auto found = FUnshifted.find(keysym);
    std::vector<xcb_keycode_t> keycodes;
    if (found != FUnshifted.end())
        keycodes = found->second;
    if (keycodes.empty()) {
        if (xcb_keycode_t* any = xcb_key_symbols_get_keycode(FKeySymbols, keysym)) {
            for (const xcb_keycode_t* keycode = any; *keycode != XCB_NO_SYMBOL; ++keycode) {
                if (!Contains(keycodes, *keycode))
                    keycodes.push_back(*keycode);
            }
            std::free(any);
        }
    }
    return keycodes;
}

std::vector<X11HotKeyRegistrar::Grab> X11HotKeyRegistrar::GrabsFor(xcb_keysym_t keysym,
                                                                   std::uint16_t modifiers)
{
    // One grab per lock state, so the key works whatever Caps Lock and Num
    // Lock are.
    std::vector<std::uint16_t> locks = {0, XCB_MOD_MASK_LOCK};
    if (FNumLockMask != 0) {
        locks.push_back(FNumLockMask);
        locks.push_back(std::uint16_t(FNumLockMask | XCB_MOD_MASK_LOCK));
    }
    std::vector<Grab> grabs;
    for (xcb_keycode_t keycode : KeycodesFor(keysym)) {
        for (std::uint16_t lock : locks)
            grabs.push_back({keycode, std::uint16_t(modifiers | lock)});
    }
    return grabs;
}

std::vector<X11HotKeyRegistrar::Grab> X11HotKeyRegistrar::GrabEach(const std::vector<Grab>& grabs)
{
    // owner_events false: while the grab is active every key event comes to
    // this connection, not to a focused window of Vantroo's own (which
    // lives on Qt's connection).
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(grabs.size());
    for (const Grab& grab : grabs) {
        cookies.push_back(xcb_grab_key_checked(FConnection, 0, FRoot, grab.Mask, grab.Keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::vector<Grab> taken;
    for (std::size_t i = 0; i < grabs.size(); ++i) {
        if (xcb_generic_error_t* error = xcb_request_check(FConnection, cookies[i]))
            std::free(error);
        else
            taken.push_back(grabs[i]);
    }
    // A broken connection answers no request with an error.
    if (xcb_connection_has_error(FConnection))
        taken.clear();
    return taken;
}

bool X11HotKeyRegistrar::GrabAll(const std::vector<Grab>& grabs)
{
    const std::vector<Grab> taken = GrabEach(grabs);
    if (taken.size() == grabs.size())
        return true;
    UngrabAll(taken);
    return false;
}

void X11HotKeyRegistrar::UngrabAll(const std::vector<Grab>& grabs)
{
    if (xcb_connection_has_error(FConnection))
        return;
    if (grabs.empty())
        return;
    for (const Grab& grab : grabs)
        xcb_ungrab_key(FConnection, grab.Keycode, FRoot, grab.Mask);
    // A round trip, so the server has released the keys before the caller
    // goes on: requests of other clients may be served ahead of a flush.
    std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
}

void X11HotKeyRegistrar::ReadNumLockMask()
{
    // Num Lock is whichever modifier the modifier map puts its key on.
    FNumLockMask = 0;
    xcb_get_modifier_mapping_reply_t* reply = xcb_get_modifier_mapping_reply(
        FConnection, xcb_get_modifier_mapping(FConnection), nullptr);
    if (!reply)
        return;
    std::vector<xcb_keycode_t> numLockKeys;
    if (xcb_keycode_t* keys = xcb_key_symbols_get_keycode(FKeySymbols, XK_Num_Lock)) {
        for (const xcb_keycode_t* key = keys; *key != XCB_NO_SYMBOL; ++key)
            numLockKeys.push_back(*key);
        std::free(keys);
    }
    const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t keycode = map[modifier * perModifier + i];
            if (keycode != 0 && Contains(numLockKeys, keycode))
                FNumLockMask |= std::uint16_t(1u << modifier);
        }
    }
    std::free(reply);
    // A lock on a modifier that a hot key uses cannot be ignored.
    FNumLockMask &= std::uint16_t(~(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1
                                    | XCB_MOD_MASK_LOCK));
}

void X11HotKeyRegistrar::SetUpXkb()
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(FConnection, &xcb_xkb_id);
    if (!extension || !extension->present)
        return;
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
        FConnection,
        xcb_xkb_use_extension(FConnection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported)
        return;
    FXkbFirstEvent = extension->first_event;

    // A held key then repeats as presses without releases, and the grab
    // stays active in between, so its repeats are told from new presses.
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* flags = xcb_xkb_per_client_flags_reply(
        FConnection,
        xcb_xkb_per_client_flags(FConnection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
        nullptr);
    FDetectableAutoRepeat = flags && (flags->value & flag) != 0;
    std::free(flags);

    // A client that speaks XKB is not told of a new keyboard layout by the
    // core MappingNotify event any more; it has to ask for the XKB events.
    const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY
                                 | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    const std::uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS
                                | XCB_XKB_MAP_PART_MODIFIER_MAP;
    xcb_xkb_select_events(FConnection, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, parts, parts,
                          nullptr);
    xcb_flush(FConnection);
}

void X11HotKeyRegistrar::SocketReadable()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection))
        FPending.emplace_back(event, std::free);
    CheckConnection();
    ProcessPending();
}

void X11HotKeyRegistrar::AfterRequests()
{
    // Waiting for replies reads events into xcb's queue, where the socket
    // notifier never sees them: take them now and handle them from the
    // event loop, not inside the caller's request.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(FConnection))
        FPending.emplace_back(event, std::free);
    CheckConnection();
    if (!FPending.empty() && !FProcessScheduled) {
        FProcessScheduled = true;
        QTimer::singleShot(0, FNotifier.get(), [this] { ProcessPending(); });
    }
}

void X11HotKeyRegistrar::ProcessPending()
{
    // Handlers may run nested event loops that come back here; the queue is
    // shared, so events are still handled once each and in order.
    FProcessScheduled = false;
    const std::weak_ptr<int> alive = FAlive;
    while (!FPending.empty()) {
        const EventPtr event = std::move(FPending.front());
        FPending.pop_front();
        HandleEvent(*event);
        if (alive.expired())
            return;
    }
}

void X11HotKeyRegistrar::HandleEvent(const xcb_generic_event_t& event)
{
    const std::uint8_t type = event.response_type & kEventTypeMask;
    if (type == XCB_KEY_PRESS) {
        HandleKeyPress(reinterpret_cast<const xcb_key_press_event_t&>(event));
    } else if (type == XCB_KEY_RELEASE) {
        const auto& release = reinterpret_cast<const xcb_key_release_event_t&>(event);
        // Without detectable autorepeat a repeat is a release and a press
        // with the same time stamp.
        if (!FDetectableAutoRepeat && !FPending.empty()
            && (FPending.front()->response_type & kEventTypeMask) == XCB_KEY_PRESS) {
            const auto& next = reinterpret_cast<const xcb_key_press_event_t&>(*FPending.front());
            if (next.detail == release.detail && next.time == release.time) {
                FPending.pop_front();
                return;
            }
        }
        std::erase(FKeysDown, release.detail);
    } else if (type == XCB_MAPPING_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (notify.request != XCB_MAPPING_POINTER)
            ScheduleMappingRefresh();
    } else if (FXkbFirstEvent != 0 && type == FXkbFirstEvent) {
        // The XKB event's own type is in the second byte.
        const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(&event)[1];
        if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY)
            ScheduleMappingRefresh();
    }
}

void X11HotKeyRegistrar::HandleKeyPress(const xcb_key_press_event_t& event)
{
    if (Contains(FKeysDown, event.detail))
        return;  // autorepeat of a key that already fired
    const std::uint16_t modifiers = std::uint16_t(event.state & kModifierBits
                                                  & ~(XCB_MOD_MASK_LOCK | FNumLockMask));
    const auto found = std::find_if(
        FRegistrations.begin(), FRegistrations.end(), [&](const Registration& registration) {
            return !registration.Lost && registration.Modifiers == modifiers
                   && std::any_of(registration.Grabs.begin(), registration.Grabs.end(),
                                  [&](const Grab& grab) { return grab.Keycode == event.detail; });
        });
    if (found == FRegistrations.end())
        return;
    FKeysDown.push_back(event.detail);
    // The handler may change the set or open a modal dialog: found is not
    // used after it.
    Pressed(found->Owner);
}

void X11HotKeyRegistrar::ScheduleMappingRefresh()
{
    // A layout switch sends a burst of notifications; one refresh covers it.
    if (FRefreshScheduled)
        return;
    FRefreshScheduled = true;
    QTimer::singleShot(0, FNotifier.get(), [this] { RefreshMapping(); });
}

void X11HotKeyRegistrar::RefreshMapping()
{
    FRefreshScheduled = false;
    if (FConnectionLost)
        return;
    xcb_key_symbols_free(FKeySymbols);
    FKeySymbols = xcb_key_symbols_alloc(FConnection);
    FUnshifted.clear();
    ReadNumLockMask();
    // The keys held now first, then those lost to an earlier map, which
    // must not take a key from one that kept it.
    std::vector<std::pair<const void*, BindingAnswer>> news;
    for (Registration& registration : FRegistrations) {
        if (registration.Lost)
            continue;
        const std::vector<Grab> wanted = GrabsFor(registration.Keysym, registration.Modifiers);
        std::vector<Grab> stale;
        std::vector<Grab> kept;
        for (const Grab& grab : registration.Grabs)
            (Contains(wanted, grab) ? kept : stale).push_back(grab);
        std::vector<Grab> added;
        for (const Grab& grab : wanted) {
            if (!Contains(kept, grab))
                added.push_back(grab);
        }
        UngrabAll(stale);
        const std::vector<Grab> taken = GrabEach(added);
        if (!wanted.empty() && taken.size() == added.size()) {
            registration.Grabs = wanted;
            continue;
        }
        // The key is on no key of the new map, or another client took one
        // of its new grabs: all or none, as when it was first bound.
        UngrabAll(kept);
        UngrabAll(taken);
        registration.Grabs.clear();
        registration.Lost = true;
        news.emplace_back(registration.Owner, BindingAnswer::Refused());
    }
    for (Registration& registration : FRegistrations) {
        if (!registration.Lost || std::any_of(news.begin(), news.end(), [&](const auto& n) {
                return n.first == registration.Owner;
            }))
            continue;
        Registration planned = registration;
        planned.Grabs = GrabsFor(registration.Keysym, registration.Modifiers);
        if (planned.Grabs.empty() || Overlaps(planned) || !GrabAll(planned.Grabs))
            continue;
        registration.Grabs = std::move(planned.Grabs);
        registration.Lost = false;
        news.emplace_back(registration.Owner, BindingAnswer::Bound());
    }
    AfterRequests();
    for (auto& [owner, answer] : news)
        AnswerLater(owner, std::move(answer));
}

void X11HotKeyRegistrar::CheckConnection()
{
    if (FConnectionLost || !xcb_connection_has_error(FConnection))
        return;
    FConnectionLost = true;
    FNotifier->setEnabled(false);  // a dead socket stays readable forever
    QTimer::singleShot(0, FNotifier.get(), [this] {
        const std::function<void()> handler = FOnConnectionLost;
        if (handler)
            handler();
    });
}

}  // namespace vantroo
