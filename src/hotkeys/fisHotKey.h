#pragma once
// One shortcut code bound to a system-wide hot key.

#include <functional>
#include <string>

#include "hotkeys/ShortCut.h"
#include "hotkeys/HotKeyRegistrar.h"

namespace vantroo {

class TfisHotKey {
public:
    using TNotifyEvent = std::function<void(TfisHotKey* sender)>;

    explicit TfisHotKey(IHotKeyRegistrar& registrar);
    ~TfisHotKey();
    TfisHotKey(const TfisHotKey&) = delete;
    TfisHotKey& operator=(const TfisHotKey&) = delete;

    const std::string& Data() const { return FData; }
    void SetData(const std::string& value) { FData = value; }

    bool Enabled() const { return FEnabled; }
    // Always acts, so enabling again retries a refused registration.
    void SetEnabled(bool value);

    TShortCut Key() const { return FKey; }
    // Does nothing for the code already held, even when it is unregistered.
    void SetKey(TShortCut value);

    bool Registered() const { return FRegistered; }

    const TNotifyEvent& OnHotKey() const { return FOnHotKey; }
    void SetOnHotKey(TNotifyEvent handler) { FOnHotKey = std::move(handler); }

private:
    void RegisterKey();
    void UnregisterKey();
    void HotKeyPressed();

    IHotKeyRegistrar& FRegistrar;
    std::string FData;
    bool FEnabled = true;
    bool FRegistered = false;
    TShortCut FKey = 0;
    TNotifyEvent FOnHotKey;
};

}  // namespace vantroo
