#include "hotkeys/HotKeyRegistrar.h"

namespace vantroo {

HotKeyCombination CombinationOf(ShortcutCode key)
{
    const KeyAndModifiers split = ShortCutToKey(key);
    HotKeyCombination combination;
    if (split.Modifiers.Shift)
        combination.Modifiers |= kModShift;
    if (split.Modifiers.Alt)
        combination.Modifiers |= kModAlt;
    if (split.Modifiers.Ctrl)
        combination.Modifiers |= kModControl;
    combination.Vk = std::uint8_t(split.Key & 0xFF);
    return combination;
}

ShortcutCode ShortCutOfCombination(HotKeyCombination combination)
{
    ShortcutCode code = combination.Vk;
    if (combination.Modifiers & kModShift)
        code |= kCodeShift;
    if (combination.Modifiers & kModControl)
        code |= kCodeCtrl;
    if (combination.Modifiers & kModAlt)
        code |= kCodeAlt;
    return code;
}

}  // namespace vantroo
