#pragma once
// Shortcut codes: low byte = Windows virtual-key code, plus modifier bits.
// The same 16-bit value is stored in the settings file on every platform.

#include <cstdint>
#include <string>

namespace vantroo {

using TShortCut = std::uint16_t;

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scKeyMask = 0x1FFF;

struct TShiftState {
    bool ssShift = false;
    bool ssAlt = false;
    bool ssCtrl = false;

    int Count() const { return int(ssShift) + int(ssAlt) + int(ssCtrl); }
    bool operator==(const TShiftState&) const = default;
};

struct TKeyAndShift {
    std::uint16_t Key = 0;  // code AND 0x1FFF
    TShiftState Shift;
};

TKeyAndShift ShortCutToKey(TShortCut shortCut);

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
std::string ShortCutToText(TShortCut shortCut, const IKeyLabels* labels);

}  // namespace vantroo
