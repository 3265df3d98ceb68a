#pragma once
// Which way this Linux session binds system-wide hot keys, the first that
// applies: an X11 session: X11 grabs; sway: its IPC bindings (no portal on
// sway binds keys that fire there); a Wayland desktop whose portal serves
// Vantroo's global shortcuts: the portal; GNOME Shell: GNOME's custom
// shortcuts; else X11 grabs through XWayland, which see keys only while an
// X11 window has the focus. The user is told once where the way taken is
// not the desktop's usual one.
//
// Nothing waits for the desktop: the portal is taken at once and tells later
// when it cannot serve (no global shortcuts, the application refused, no
// session, a first bind that fails); the set then moves to the next way,
// whose answers come as usual.

#include <functional>
#include <memory>
#include <string>

#include "hotkeys/HotKeyRegistrar.h"
#include "hotkeys/ShortcutCode.h"

namespace vantroo {

class GnomeShortcutRegistrar;

// Whether the session is a Wayland one (the windows still use XWayland).
bool WaylandSession();

struct HotKeyBackendNeeds {
    const IKeyLabels* Labels = nullptr;
    // One message for the user, shown without holding anything up.
    std::function<void(const std::string& text)> Notify;
    // One line on the terminal.
    std::function<void(const std::string& line)> Log;
    // The desktop connection the keys depend on has gone.
    std::function<void()> SessionEnded;
};

struct HotKeyBackend {
    std::unique_ptr<IHotKeyRegistrar> Registrar;  // null when none works
    // GNOME's custom shortcuts while they are the way in use (they may be
    // taken later, when the portal turns out not to serve), else null: the
    // running copy hands their commands' presses to it. Valid as long as
    // Registrar.
    std::function<GnomeShortcutRegistrar*()> Gnome;
};

// *error says why none works.
HotKeyBackend ChooseHotKeyBackend(const HotKeyBackendNeeds& needs, std::string* error);

}  // namespace vantroo
