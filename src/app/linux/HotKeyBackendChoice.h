#pragma once
// Which way this Linux session binds system-wide hot keys, the first that
// applies: an X11 session: X11 grabs; sway: its IPC bindings (no portal on
// sway binds keys that fire there); a Wayland desktop whose portal serves
// Vantroo's global shortcuts: the portal; GNOME Shell: GNOME's custom
// shortcuts; else X11 grabs through XWayland, which see keys only while an
// X11 window has the focus. The user is told once where the way taken is
// not the desktop's usual one.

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
    // The name GNOME's list of shortcuts shows for a binding.
    std::function<std::string(const void* binding)> BindingName;
};

struct HotKeyBackend {
    std::unique_ptr<IHotKeyRegistrar> Registrar;  // null when none works
    GnomeShortcutRegistrar* Gnome = nullptr;      // set when GNOME's custom shortcuts were taken
};

// *error says why none works.
HotKeyBackend ChooseHotKeyBackend(const HotKeyBackendNeeds& needs, std::string* error);

}  // namespace vantroo
