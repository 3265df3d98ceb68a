#include "hotkeys/FolderHotKey.h"

namespace vantroo {

FolderHotKey::FolderHotKey(IHotKeyRegistrar& registrar) : FRegistrar(registrar) {}

FolderHotKey::~FolderHotKey()
{
    *FAlive = false;
    // Also when freed while its registration is still under way: the
    // registrar then drops it.
    if (FRegistered || FRegistering)
        FRegistrar.Unregister(this);
}

void FolderHotKey::SetEnabled(bool value)
{
    FEnabled = value;
    if (value)
        RegisterKey();
    else
        UnregisterKey();
}

void FolderHotKey::SetKey(ShortcutCode value)
{
    if (value == FKey)
        return;
    FKey = value;
    UnregisterKey();
    if (FEnabled)
        RegisterKey();
}

void FolderHotKey::RegisterKey()
{
    if (FRegistered)
        return;
    const HotKeyCombination combination = CombinationOf(FKey);
    const std::shared_ptr<bool> alive = FAlive;
    FRegistering = true;
    const bool registered =
        FRegistrar.Register(this, combination.Modifiers, combination.Vk, [this] { HotKeyPressed(); });
    if (!*alive)
        return;
    FRegistering = false;
    FRegistered = registered;
}

std::string FolderHotKey::DesktopTrigger() const
{
    return FRegistered ? FRegistrar.DesktopTrigger(this) : std::string();
}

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

void FolderHotKey::UnregisterKey()
{
    if (!FRegistered)
        return;
    FRegistrar.Unregister(this);
    FRegistered = false;
}

void FolderHotKey::HotKeyPressed()
{
    if (FOnHotKey)
        FOnHotKey(this);
}

}  // namespace vantroo
