#pragma once
// The rules of the shortcut dialog's key field, whichever control draws it.
// They apply to what the user types; a code set by a command is shown and
// returned as it is.

#include <cstdint>
#include <string>

#include "hotkeys/ShortcutCode.h"

namespace vantroo {

// The value a key takes when pressed with the modifiers held: a key alone or
// with Shift alone is no valid combination, and gets Ctrl+Alt added, so the
// field never yields a key without Ctrl or Alt.
ShortcutCode TypedShortCut(std::uint8_t vk, ModifierKeys held);
// The same rule over a code a control has already taken.
ShortcutCode TypedShortCut(ShortcutCode code);

// What the field holds after the user presses vk with the modifiers held:
// Backspace or Delete alone empties it (0), any other key is taken by the
// rule above.
ShortcutCode KeyFieldCapture(std::uint8_t vk, ModifierKeys held);

// The text the field shows for a code: its key text; the modifier prefixes
// alone for a code without key; a hex key number when the key has no name.
std::string KeyFieldText(ShortcutCode key, const IKeyLabels* labels);
// What it shows while only modifier keys are held, e.g. "Ctrl+Alt+".
std::string HeldModifiersText(ModifierKeys held);

}  // namespace vantroo
