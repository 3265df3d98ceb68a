#pragma once
// Shortcut triggers as the desktop portal writes them, and the combinations
// they stand for. Pure text: no bus, no toolkit.
//
// The portal's own syntax (XDG shortcuts) is upper-case modifiers joined by
// "+" and an xkb keysym name: "CTRL+ALT+k". Desktops answer with their
// display text, read for the keys it names whatever words surround them:
// KDE 5.27 to 6.7 shows the keys ("Ctrl+Alt+K", "Meta+Ctrl+K", or the
// trigger as asked, "CTRL+ALT+k"); GNOME 48 and 51 describe them in GTK's
// accelerator syntax ("Press <Control><Alt>d"); Hyprland's portal sends "".

#include <optional>
#include <string>

#include "hotkeys/HotKeyRegistrar.h"
#include "hotkeys/ShortcutCode.h"

namespace vantroo {

// The trigger asked for a combination ("CTRL+ALT+k"); "" when the key has no
// keysym.
std::string XdgTriggerOf(HotKeyCombination combination);

// The combination a trigger's keys stand for; nothing when they hold a
// modifier a shortcut code cannot (Logo, Meta, Super, Num), a key without a
// code, or no key.
std::optional<HotKeyCombination> CombinationOfTrigger(const std::string& trigger);

// trigger when the desktop bound another combination than the one asked for
// (the user chose another in the desktop's settings), "" when it is the
// same. A key the tables do not know is compared by the layout's label
// (labels may be null).
std::string DifferingTrigger(HotKeyCombination asked, const std::string& trigger, const IKeyLabels* labels);

}  // namespace vantroo
