#pragma once
// The user's session bus, and never one of Vantroo's own.

namespace vantroo {

// Where DBUS_SESSION_BUS_ADDRESS is unset, points it at the user's bus
// ($XDG_RUNTIME_DIR/bus) when that socket exists, else at no bus at all:
// D-Bus would otherwise autolaunch a bus through the X display, where
// another desktop's portal may claim services whose keys never fire. Call
// before anything connects to the bus.
void KeepToTheUsersSessionBus();

}  // namespace vantroo
