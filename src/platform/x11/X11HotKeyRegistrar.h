#pragma once
// System-wide hot keys as X11 passive key grabs on the root window, on a
// connection of Vantroo's own whose socket the Qt event loop watches, so
// presses are handled on the user-interface thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <xcb/xcb.h>

#include "hotkeys/HotKeyRegistrar.h"

class QSocketNotifier;
typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace vantroo {

class X11HotKeyRegistrar final : public IHotKeyRegistrar {
public:
    // Connects to displayName (null: $DISPLAY). Null with a one-line error
    // when there is no display. Needs a QCoreApplication.
    static std::unique_ptr<X11HotKeyRegistrar> Create(std::string* error,
                                                      const char* displayName = nullptr);
    ~X11HotKeyRegistrar() override;
    X11HotKeyRegistrar(const X11HotKeyRegistrar&) = delete;
    X11HotKeyRegistrar& operator=(const X11HotKeyRegistrar&) = delete;

    bool Register(const void* owner, unsigned modifiers, std::uint8_t vk,
                  PressHandler onPress) override;
    void Unregister(const void* owner) override;
    // Sends the grabs of every combination before waiting for the first
    // answer, and holds those granted whole until Register asks for them:
    // one round trip for all, where Register takes one each. What no
    // Register has asked for is released once the event loop runs.
    void Expect(const std::vector<HotKeyCombination>& combinations) override;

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
        std::vector<Grab> Grabs;  // empty when the key has no keycode now
        PressHandler OnPress;
    };

    using EventPtr = std::unique_ptr<xcb_generic_event_t, void (*)(void*)>;

    X11HotKeyRegistrar(xcb_connection_t* connection, xcb_window_t root);

    std::vector<xcb_keycode_t> KeycodesFor(xcb_keysym_t keysym);
    // The keysym, X modifier mask and grabs of a combination; false when it
    // is refused without asking the server.
    bool Plan(unsigned modifiers, std::uint8_t vk, Registration* planned);
    // Whether two plans share a combination or a grab.
    static bool Overlap(const Registration& a, const Registration& b);
    void ReleaseExpected();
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
    std::vector<Registration> FRegistrations;
    std::vector<Registration> FExpected;  // granted ahead of Register, without owners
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
