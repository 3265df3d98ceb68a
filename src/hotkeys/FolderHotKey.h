#pragma once
// One shortcut code bound to a system-wide hot key.

#include <functional>
#include <memory>
#include <string>

#include "hotkeys/ShortcutCode.h"
#include "hotkeys/HotKeyRegistrar.h"

namespace vantroo {

class FolderHotKey {
public:
    using PressedHandler = std::function<void(FolderHotKey* sender)>;

    explicit FolderHotKey(IHotKeyRegistrar& registrar);
    ~FolderHotKey();
    FolderHotKey(const FolderHotKey&) = delete;
    FolderHotKey& operator=(const FolderHotKey&) = delete;

    const std::string& Data() const { return FData; }
    void SetData(const std::string& value) { FData = value; }

    bool Enabled() const { return FEnabled; }
    // Always acts, so enabling again retries a refused registration.
    void SetEnabled(bool value);

    ShortcutCode Key() const { return FKey; }
    // Does nothing for the code already held, even when it is unregistered.
    void SetKey(ShortcutCode value);

    bool Registered() const { return FRegistered; }
    // What the desktop bound instead of Key, when it differs; "" otherwise.
    std::string DesktopTrigger() const;

    const PressedHandler& OnHotKey() const { return FOnHotKey; }
    void SetOnHotKey(PressedHandler handler) { FOnHotKey = std::move(handler); }

private:
    void RegisterKey();
    void UnregisterKey();
    void HotKeyPressed();

    IHotKeyRegistrar& FRegistrar;
    std::string FData;
    bool FEnabled = true;
    bool FRegistered = false;
    bool FRegistering = false;
    ShortcutCode FKey = 0;
    PressedHandler FOnHotKey;
    // Cleared on destruction: a registration that runs the event loop may
    // see its binding freed before it returns.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The combination that a shortcut code registers: its modifier bits as
// registrar flags and the low byte of its key part (bits 8 to 12 never reach
// the system).
HotKeyCombination CombinationOf(ShortcutCode key);
// The shortcut code of a combination, as a desktop's settings name it.
ShortcutCode ShortCutOfCombination(HotKeyCombination combination);

}  // namespace vantroo
