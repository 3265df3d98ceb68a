#include "core/KeyField.h"

#include <cstdio>

namespace vantroo {

namespace {

constexpr std::uint8_t kVkBack = 0x08;
constexpr std::uint8_t kVkDelete = 0x2E;

}  // namespace

TShortCut TypedShortCut(std::uint8_t vk, TShiftState held)
{
    if (!held.ssCtrl && !held.ssAlt)
        held.ssCtrl = held.ssAlt = true;
    TShortCut code = vk;
    if (held.ssShift)
        code |= scShift;
    if (held.ssCtrl)
        code |= scCtrl;
    if (held.ssAlt)
        code |= scAlt;
    return code;
}

TShortCut TypedShortCut(TShortCut code)
{
    const std::uint8_t vk = std::uint8_t(code & 0xFF);
    if (vk == 0)
        return code;
    return TypedShortCut(vk, ShortCutToKey(code).Shift);
}

TShortCut KeyFieldCapture(std::uint8_t vk, TShiftState held)
{
    if ((vk == kVkBack || vk == kVkDelete) && held.Count() == 0)
        return 0;
    return TypedShortCut(vk, held);
}

std::string HeldModifiersText(TShiftState held)
{
    std::string text;
    if (held.ssShift)
        text += "Shift+";
    if (held.ssCtrl)
        text += "Ctrl+";
    if (held.ssAlt)
        text += "Alt+";
    return text;
}

std::string KeyFieldText(TShortCut key, const IKeyLabels* labels)
{
    std::string text = ShortCutToText(key, labels);
    if (!text.empty() || key == 0)
        return text;
    // ShortCutToText gives nothing here; the field still has to show that
    // it holds something.
    text = HeldModifiersText(ShortCutToKey(key).Shift);
    if (const int vk = key & 0xFF) {
        char number[8];
        std::snprintf(number, sizeof number, "%02X", vk);
        text += std::string("Key 0x") + number;
    }
    return text;
}

}  // namespace vantroo
