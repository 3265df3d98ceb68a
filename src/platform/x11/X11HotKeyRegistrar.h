#pragma once
// System-wide hot keys as X11 passive key grabs on the root window, on a
// connection of Vantroo's own whose socket the Qt event loop watches, so
// presses are handled on the user-interface thread. X tells nobody who
// holds a key it refuses: the holder is always unknown.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <xcb/xcb.h>

#include "hotkeys/PerKeyRegistrar.h"

class QSocketNotifier;
typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace vantroo {

class X11HotKeyRegistrar final : public PerKeyRegistrar {
public:
    // Connects to displayName (null: $DISPLAY). Null with a one-line error
    // when there is no display. Needs a QCoreApplication; answers and
    // presses come from its event loop.
    static std::unique_ptr<X11HotKeyRegistrar> Create(std::string* error,
                                                      const char* displayName = nullptr);
    ~X11HotKeyRegistrar() override;
    X11HotKeyRegistrar(const X11HotKeyRegistrar&) = delete;
    X11HotKeyRegistrar& operator=(const X11HotKeyRegistrar&) = delete;

    // Called once, from the event loop, when the display connection is gone.
    void SetConnectionLostHandler(std::function<void()> handler);

private:
    struct Grab {
        xcb_keycode_t Keycode;
        std::uint16_t Mask;  // the modifiers plus a combination of lock bits
        bool operator==(const Grab&) const = default;
    };

    struct Registration {
        const void* Owner;
        xcb_keysym_t Keysym;
        std::uint16_t Modifiers;  // X modifier mask without lock bits
        std::vector<Grab> Grabs;  // all of the key's grabs, or none
        bool Lost = false;        // a new keyboard map took its grabs: tried again at the next
    };

    using EventPtr = std::unique_ptr<xcb_generic_event_t, void (*)(void*)>;

    X11HotKeyRegistrar(xcb_connection_t* connection, xcb_window_t root);

    BindingAnswer BindOne(const BindingRequest& request) override;
    // Sends the grabs of every combination before waiting for the first
    // answer: one round trip for the whole set.
    std::vector<BindingAnswer> BindMany(const std::vector<BindingRequest>& requests) override;
    void ReleaseOne(const void* owner) override;

    std::vector<xcb_keycode_t> KeycodesFor(xcb_keysym_t keysym);
    // The keysym, X modifier mask and grabs of a combination; false when it
    // is refused without asking the server.
    bool Plan(HotKeyCombination combination, Registration* planned);
    // Whether planned shares a combination or a grab with a key held now.
    bool Overlaps(const Registration& planned) const;
    std::vector<Grab> GrabsFor(xcb_keysym_t keysym, std::uint16_t modifiers);
    std::vector<Grab> GrabEach(const std::vector<Grab>& grabs);  // answers those taken
    bool GrabAll(const std::vector<Grab>& grabs);                // all or none
    void UngrabAll(const std::vector<Grab>& grabs);
    void ReadNumLockMask();
    void SetUpXkb();

    void SocketReadable();
    void AfterRequests();
    void ProcessPending();
    void HandleEvent(const xcb_generic_event_t& event);
    void HandleKeyPress(const xcb_key_press_event_t& event);
    void ScheduleMappingRefresh();
    void RefreshMapping();
    void CheckConnection();

    xcb_connection_t* FConnection;
    xcb_window_t FRoot;
    xcb_key_symbols_t* FKeySymbols = nullptr;
    // The keycodes whose unshifted symbol each keysym is, from FKeySymbols;
    // built at the first look-up after the map was read.
    std::unordered_map<xcb_keysym_t, std::vector<xcb_keycode_t>> FUnshifted;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::uint16_t FNumLockMask = 0;
    std::uint8_t FXkbFirstEvent = 0;  // 0: no XKB on this display
    bool FDetectableAutoRepeat = false;
    std::vector<Registration> FRegistrations;  // the owners BindMany granted, lost or not
    std::vector<xcb_keycode_t> FKeysDown;  // grabbed keys pressed and not yet released
    std::deque<EventPtr> FPending;         // read from the connection, not yet handled
    bool FProcessScheduled = false;
    bool FRefreshScheduled = false;
    std::function<void()> FOnConnectionLost;
    bool FConnectionLost = false;
    // Released on destruction, so a handler that destroys the registrar
    // ends the loop over its events safely.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

}  // namespace vantroo
