#pragma once
// Who holds a key in KDE's shortcut service (kglobalaccel; inside KWin on
// Wayland): the portal only says that the key was not bound, the service
// says which program's action has it.

#include <QDBusConnection>

#include <functional>

#include "hotkeys/HotKeyRegistrar.h"

class QObject;

namespace vantroo {

// Asks for the component and action holding combination, by the names KDE's
// settings show ("KWin", "Switch to Desktop 2"); answered, in context's
// thread, gets Unknown when no service answers or none holds it. Never
// starts the service.
void AskKdeShortcutHolder(const QDBusConnection& bus, HotKeyCombination combination, QObject* context,
                          std::function<void(const HotKeyHolder&)> answered);

// The Qt key code the service knows combination by; 0 for a key it cannot name.
int KdeKeyCode(HotKeyCombination combination);

}  // namespace vantroo
