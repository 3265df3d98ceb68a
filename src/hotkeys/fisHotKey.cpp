#include "hotkeys/fisHotKey.h"

namespace vantroo {

TfisHotKey::TfisHotKey(IHotKeyRegistrar& registrar) : FRegistrar(registrar) {}

TfisHotKey::~TfisHotKey()
{
    UnregisterKey();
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
    const TKeyAndShift split = ShortCutToKey(FKey);
    unsigned modifiers = 0;
    if (split.Shift.ssShift)
        modifiers |= kModShift;
    if (split.Shift.ssAlt)
        modifiers |= kModAlt;
    if (split.Shift.ssCtrl)
        modifiers |= kModControl;
    // Bits 8 to 12 of the code never reach the system.
    const auto vk = std::uint8_t(split.Key & 0xFF);
    FRegistered = FRegistrar.Register(this, modifiers, vk, [this] { HotKeyPressed(); });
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
