#pragma once
// Shortcut codes: low byte = Windows virtual-key code, plus modifier bits.
// The same 16-bit value is stored in the settings file on every platform.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantroo {

using ShortcutCode = std::uint16_t;

constexpr ShortcutCode kCodeShift = 0x2000;
constexpr ShortcutCode kCodeCtrl = 0x4000;
constexpr ShortcutCode kCodeAlt = 0x8000;
constexpr ShortcutCode kCodeKeyMask = 0x1FFF;

struct ModifierKeys {
    bool Shift = false;
    bool Alt = false;
    bool Ctrl = false;

    int Count() const { return int(Shift) + int(Alt) + int(Ctrl); }
    bool operator==(const ModifierKeys&) const = default;
};

struct KeyAndModifiers {
    std::uint16_t Key = 0;  // code AND 0x1FFF
    ModifierKeys Modifiers;
};

KeyAndModifiers ShortCutToKey(ShortcutCode shortCut);

// Where the names of keys outside the fixed tables come from: the current
// keyboard layout on a real desktop, a table in tests.
class IKeyLabels {
public:
    virtual ~IKeyLabels() = default;
    // The layout's label of virtual-key code vk, or "" when the key has none.
    virtual std::string KeyLabel(std::uint8_t vk) const = 0;
};

// "Shift+Ctrl+Alt+" prefixes and the key's name; "" when the key has no name.
// labels may be null: keys outside the fixed tables then have no name.
std::string ShortCutToText(ShortcutCode shortCut, const IKeyLabels* labels);

// The code of a key text as ShortCutToText writes it ("Ctrl+Alt+D"), the
// modifiers in any order, letter case and blanks not counting; the key's
// name as the same labels give it, or one of the common long names of the
// keys the list names short (Delete, Backspace, Escape, Return, Page Up,
// Page Down, Insert, Spacebar, ArrowLeft...; "Control" for Ctrl). nullopt
// for a text that names no key, names a modifier key as the key, or names a
// modifier twice.
std::optional<ShortcutCode> TextToShortCut(std::string_view text, const IKeyLabels* labels);

}  // namespace vantroo
