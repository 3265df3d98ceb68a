#pragma once
// Who holds a key in KDE's shortcut service (kglobalaccel; inside KWin on
// Wayland): the portal only says that the key was not bound, the service
// says which program's action has it.

#include <QDBusConnection>

#include "hotkeys/HotKeyRegistrar.h"

namespace vantroo {

// The component and action holding combination, by the names KDE's settings
// show ("KWin", "Switch to Desktop 2"); Unknown when no service answers or
// none holds it. Never starts the service.
HotKeyHolder KdeShortcutHolder(const QDBusConnection& bus, HotKeyCombination combination, int timeoutMs);

// The Qt key code the service knows combination by; 0 for a key it cannot name.
int KdeKeyCode(HotKeyCombination combination);

}  // namespace vantroo
