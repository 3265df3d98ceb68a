#pragma once
// Windows virtual-key codes (the low byte of a shortcut code) and the xkb
// keysyms (X11's and Wayland's alike) that stand for them. Shortcut codes
// stay the same on every platform, so this one table is the whole
// translation.

#include <cstdint>
#include <string>

#include "hotkeys/HotKeyRegistrar.h"

namespace vantroo {

// The keysym of virtual-key code vk (punctuation by its US-layout keysym);
// 0 when the code has none.
std::uint32_t KeysymForVirtualKey(std::uint8_t vk);

// The name of that keysym ("k", "F5", "semicolon", "KP_5"), as key names are
// written in shortcut triggers; "" when the code has none.
std::string KeysymNameForVirtualKey(std::uint8_t vk);

// The virtual-key code of keysym; also takes the shifted keysyms of the US
// layout, upper-case letters and the keypad's keysyms without Num Lock.
// 0 when the keysym has none.
std::uint8_t VirtualKeyForKeysym(std::uint32_t keysym);

// A combination as a desktop spells it: its words for Ctrl, Alt and Shift,
// in that order, then the key's keysym name; "" when the key has none.
struct ModifierWords {
    const char* Ctrl;
    const char* Alt;
    const char* Shift;
};
std::string CombinationText(HotKeyCombination combination, ModifierWords words);

}  // namespace vantroo
