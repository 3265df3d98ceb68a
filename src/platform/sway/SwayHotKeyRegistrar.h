#pragma once
// System-wide hot keys under sway: key bindings added through sway's IPC
// (`bindsym --no-repeat COMBO nop vantroo_<code>`), so sway runs nothing on
// a press, and one connection subscribed to sway's binding events, watched
// by the event loop, that hears them.
//
// sway replaces a binding of the same combination without a word, so a
// combination that the user's configuration binds is refused here. sway's
// `reload` drops every binding added at run time: they are added again.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hotkeys/HotKeyRegistrar.h"
#include "platform/sway/SwayConfig.h"
#include "platform/sway/SwayIpc.h"

class QSocketNotifier;

namespace vantroo {

class SwayHotKeyRegistrar final : public IHotKeyRegistrar {
public:
    // lost: the combinations that no longer work; swayGone: sway's
    // connection closed, so none does any more.
    using LossHandler = std::function<void(const std::vector<HotKeyCombination>& lost, bool swayGone)>;

    // Connects to sway's socket at socketPath and reads its configuration.
    // Null with *error when sway cannot be reached. Needs a
    // QCoreApplication.
    static std::unique_ptr<SwayHotKeyRegistrar> Create(const std::string& socketPath,
                                                       SwayConfig::KeycodeResolver keycodes,
                                                       std::string* error);
    ~SwayHotKeyRegistrar() override;
    SwayHotKeyRegistrar(const SwayHotKeyRegistrar&) = delete;
    SwayHotKeyRegistrar& operator=(const SwayHotKeyRegistrar&) = delete;

    bool Register(const void* owner, unsigned modifiers, std::uint8_t vk, PressHandler onPress) override;
    void Unregister(const void* owner) override;
    // The configuration's line that binds combination, as sway last loaded it.
    HotKeyHolder Holder(HotKeyCombination combination) override;

    // Called from the event loop, once per loss: the bindings that a reload
    // did not let Vantroo add again, or all of them when sway went away.
    void SetLossHandler(LossHandler handler) { FOnLoss = std::move(handler); }

    // The sway command of a combination's binding ("nop vantroo_49220").
    static std::string CommandFor(HotKeyCombination combination);

private:
    struct Binding {
        const void* Owner = nullptr;
        HotKeyCombination Combination;
        std::string Combo;  // as sway reads it
        PressHandler OnPress;
        bool Lost = false;  // sway no longer holds it for Vantroo
    };

    SwayHotKeyRegistrar(std::unique_ptr<SwayIpc> commands, std::unique_ptr<SwayIpc> events,
                        SwayConfig::KeycodeResolver keycodes);
    bool ReadConfig(std::string* error);
    bool Run(const std::string& command);
    void EventsReadable();
    void OnBindingEvent(const std::string& payload);
    void OnReload();
    void SwayGone();

    std::unique_ptr<SwayIpc> FCommands;
    std::unique_ptr<SwayIpc> FEvents;
    std::unique_ptr<QSocketNotifier> FNotifier;
    SwayConfig::KeycodeResolver FKeycodes;
    SwayConfig FConfig;
    std::vector<std::unique_ptr<Binding>> FBindings;
    LossHandler FOnLoss;
    bool FGone = false;
};

}  // namespace vantroo
