#include "core/KeyField.h"

#include <cstdio>

namespace vantroo {

namespace {

constexpr std::uint8_t kVkBack = 0x08;
constexpr std::uint8_t kVkDelete = 0x2E;

}  // namespace

ShortcutCode TypedShortCut(std::uint8_t vk, ModifierKeys held)
{
    if (!held.Ctrl && !held.Alt)
        held.Ctrl = held.Alt = true;
    ShortcutCode code = vk;
    if (held.Shift)
        code |= kCodeShift;
    if (held.Ctrl)
        code |= kCodeCtrl;
    if (held.Alt)
        code |= kCodeAlt;
    return code;
}

ShortcutCode TypedShortCut(ShortcutCode code)
{
    const std::uint8_t vk = std::uint8_t(code & 0xFF);
    if (vk == 0)
        return code;
    return TypedShortCut(vk, ShortCutToKey(code).Modifiers);
}

ShortcutCode KeyFieldCapture(std::uint8_t vk, ModifierKeys held)
{
    if ((vk == kVkBack || vk == kVkDelete) && held.Count() == 0)
        return 0;
    return TypedShortCut(vk, held);
}

std::string HeldModifiersText(ModifierKeys held)
{
    std::string text;
    if (held.Shift)
        text += "Shift+";
    if (held.Ctrl)
        text += "Ctrl+";
    if (held.Alt)
        text += "Alt+";
    return text;
}

std::string KeyFieldText(ShortcutCode key, const IKeyLabels* labels)
{
    std::string text = ShortCutToText(key, labels);
    if (!text.empty() || key == 0)
        return text;
    // ShortCutToText gives nothing here; the field still has to show that
    // it holds something.
    text = HeldModifiersText(ShortCutToKey(key).Modifiers);
    if (const int vk = key & 0xFF) {
        char number[8];
        std::snprintf(number, sizeof number, "%02X", vk);
        text += std::string("Key 0x") + number;
    }
    return text;
}

}  // namespace vantroo
