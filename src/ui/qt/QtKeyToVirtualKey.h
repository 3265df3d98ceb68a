#pragma once
// Qt key events -> Windows virtual-key codes, the key part of a shortcut
// code. Keys are named by their US-layout meaning, so a shifted
// punctuation key gives the code of its unshifted key, as on Windows.

#include <cstdint>

#include <Qt>

class QKeyEvent;

namespace vantroo {

// The virtual-key code of qtKey; 0 when the key has none. Only
// Qt::KeypadModifier is looked at in modifiers: it tells the keypad's
// digits and operators from the main keyboard's.
std::uint8_t QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
std::uint8_t QtKeyToVirtualKey(const QKeyEvent& event);

}  // namespace vantroo
