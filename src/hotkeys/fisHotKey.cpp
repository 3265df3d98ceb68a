#include "hotkeys/fisHotKey.h"

namespace vantroo {

TfisHotKey::TfisHotKey(IHotKeyRegistrar& registrar) : FRegistrar(registrar) {}

TfisHotKey::~TfisHotKey()
{
    *FAlive = false;
    // Also when freed while its registration is still under way: the
    // registrar then drops it.
    if (FRegistered || FRegistering)
        FRegistrar.Unregister(this);
}

void TfisHotKey::SetEnabled(bool value)
{
    FEnabled = value;
    if (value)
        RegisterKey();
    else
        UnregisterKey();
}

void TfisHotKey::SetKey(TShortCut value)
{
    if (value == FKey)
        return;
    FKey = value;
    UnregisterKey();
    if (FEnabled)
        RegisterKey();
}

void TfisHotKey::RegisterKey()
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

std::string TfisHotKey::DesktopTrigger() const
{
    return FRegistered ? FRegistrar.DesktopTrigger(this) : std::string();
}

HotKeyCombination CombinationOf(TShortCut key)
{
    const TKeyAndShift split = ShortCutToKey(key);
    HotKeyCombination combination;
    if (split.Shift.ssShift)
        combination.Modifiers |= kModShift;
    if (split.Shift.ssAlt)
        combination.Modifiers |= kModAlt;
    if (split.Shift.ssCtrl)
        combination.Modifiers |= kModControl;
    combination.Vk = std::uint8_t(split.Key & 0xFF);
    return combination;
}

TShortCut ShortCutOfCombination(HotKeyCombination combination)
{
    TShortCut code = combination.Vk;
    if (combination.Modifiers & kModShift)
        code |= scShift;
    if (combination.Modifiers & kModControl)
        code |= scCtrl;
    if (combination.Modifiers & kModAlt)
        code |= scAlt;
    return code;
}

void TfisHotKey::UnregisterKey()
{
    if (!FRegistered)
        return;
    FRegistrar.Unregister(this);
    FRegistered = false;
}

void TfisHotKey::HotKeyPressed()
{
    if (FOnHotKey)
        FOnHotKey(this);
}

}  // namespace vantroo
