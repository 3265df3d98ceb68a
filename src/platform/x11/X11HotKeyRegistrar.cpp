#include "platform/x11/X11HotKeyRegistrar.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a field "explicit", a C++ keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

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
    : FConnection(connection), FRoot(root)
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
    ReleaseExpected();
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

bool X11HotKeyRegistrar::Plan(unsigned modifiers, std::uint8_t vk, Registration* planned)
{
    if (FConnectionLost || (modifiers & ~unsigned(kModAlt | kModControl | kModShift)) != 0)
        return false;
    const xcb_keysym_t keysym = KeysymForVirtualKey(vk);
    if (keysym == 0)
        return false;
    std::uint16_t mask = 0;
    if (modifiers & kModShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kModControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kModAlt)
        mask |= XCB_MOD_MASK_1;
    planned->Keysym = keysym;
    planned->Modifiers = mask;
    planned->Grabs = GrabsFor(keysym, mask);
    return !planned->Grabs.empty();
}

bool X11HotKeyRegistrar::Overlap(const Registration& a, const Registration& b)
{
    return a.Modifiers == b.Modifiers
           && (a.Keysym == b.Keysym || std::any_of(a.Grabs.begin(), a.Grabs.end(), [&](const Grab& grab) {
                   return Contains(b.Grabs, grab);
               }));
}

bool X11HotKeyRegistrar::Register(const void* owner, unsigned modifiers, std::uint8_t vk,
                                  PressHandler onPress)
{
    Unregister(owner);  // one registration per owner
    Registration planned{owner, 0, 0, {}, std::move(onPress)};
    // X accepts a second grab of the same key by the same client without a
    // word, so a combination held by another owner is refused here.
    bool accepted = Plan(modifiers, vk, &planned)
                    && std::none_of(FRegistrations.begin(), FRegistrations.end(),
                                    [&](const Registration& other) { return Overlap(planned, other); });
    if (accepted) {
        const auto expected = std::find_if(FExpected.begin(), FExpected.end(), [&](const Registration& e) {
            return e.Keysym == planned.Keysym && e.Modifiers == planned.Modifiers && e.Grabs == planned.Grabs;
        });
        if (expected != FExpected.end()) {
            FExpected.erase(expected);  // granted already
        } else {
            // A grab held for another expected combination would be
            // released under this registration's feet.
            if (std::any_of(FExpected.begin(), FExpected.end(),
                            [&](const Registration& e) { return Overlap(planned, e); }))
                ReleaseExpected();
            accepted = GrabAll(planned.Grabs);
        }
    }
    if (accepted)
        FRegistrations.push_back(std::move(planned));
    AfterRequests();
    return accepted;
}

void X11HotKeyRegistrar::Expect(const std::vector<HotKeyCombination>& combinations)
{
    ReleaseExpected();
    std::vector<Registration> asked;
    std::vector<xcb_void_cookie_t> cookies;
    for (const HotKeyCombination& combination : combinations) {
        Registration planned{nullptr, 0, 0, {}, nullptr};
        // What another owner holds, or an earlier combination of the list
        // will, is left to Register, which refuses it.
        const auto overlaps = [&](const Registration& other) { return Overlap(planned, other); };
        if (!Plan(combination.Modifiers, combination.Vk, &planned)
            || std::any_of(FRegistrations.begin(), FRegistrations.end(), overlaps)
            || std::any_of(asked.begin(), asked.end(), overlaps))
            continue;
        for (const Grab& grab : planned.Grabs)
            cookies.push_back(xcb_grab_key_checked(FConnection, 0, FRoot, grab.Mask, grab.Keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        asked.push_back(std::move(planned));
    }
    // The answers, in order. A combination granted only in part is given
    // back, and Register asks for it again as it would have anyway.
    std::size_t cookie = 0;
    std::vector<Grab> released;
    for (Registration& planned : asked) {
        std::vector<Grab> taken;
        for (const Grab& grab : planned.Grabs) {
            if (xcb_generic_error_t* error = xcb_request_check(FConnection, cookies[cookie++]))
                std::free(error);
            else
                taken.push_back(grab);
        }
        // A broken connection answers no request with an error.
        if (taken.size() == planned.Grabs.size() && !xcb_connection_has_error(FConnection))
            FExpected.push_back(std::move(planned));
        else
            released.insert(released.end(), taken.begin(), taken.end());
    }
    UngrabAll(released);
    AfterRequests();
    if (!FExpected.empty())
        QTimer::singleShot(0, FNotifier.get(), [this] { ReleaseExpected(); });
}

void X11HotKeyRegistrar::ReleaseExpected()
{
    std::vector<Grab> grabs;
    for (const Registration& expected : FExpected)
        grabs.insert(grabs.end(), expected.Grabs.begin(), expected.Grabs.end());
    FExpected.clear();
    UngrabAll(grabs);
}

void X11HotKeyRegistrar::Unregister(const void* owner)
{
    const auto found = std::find_if(FRegistrations.begin(), FRegistrations.end(),
                                    [owner](const Registration& r) { return r.Owner == owner; });
    if (found == FRegistrations.end())
        return;
    UngrabAll(found->Grabs);
    FRegistrations.erase(found);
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
            return registration.Modifiers == modifiers
                   && std::any_of(registration.Grabs.begin(), registration.Grabs.end(),
                                  [&](const Grab& grab) { return grab.Keycode == event.detail; });
        });
    if (found == FRegistrations.end())
        return;
    FKeysDown.push_back(event.detail);
    // A copy: the handler may unregister owners or open a modal dialog.
    const PressHandler handler = found->OnPress;
    if (handler)
        handler();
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
    ReleaseExpected();  // grabs of the old keycodes
    xcb_key_symbols_free(FKeySymbols);
    FKeySymbols = xcb_key_symbols_alloc(FConnection);
    FUnshifted.clear();
    ReadNumLockMask();
    for (Registration& registration : FRegistrations) {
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
        // What another client took meanwhile stays missing; the registration
        // keeps what it has, and stays listed so it is withdrawn cleanly.
        for (const Grab& grab : GrabEach(added))
            kept.push_back(grab);
        registration.Grabs = std::move(kept);
    }
    AfterRequests();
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
