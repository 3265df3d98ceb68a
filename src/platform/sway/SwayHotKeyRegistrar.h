#pragma once
// System-wide hot keys under sway: key bindings added through sway's IPC
// (`bindsym --no-repeat COMBO nop vantroo_<code>`), so sway runs nothing on
// a press, and one connection subscribed to sway's binding events, watched
// by the event loop, that hears them.
//
// sway replaces a binding of the same combination without a word, so a
// combination that the user's configuration binds is refused here, with the
// configuration's line as its holder. sway's `reload` drops every binding
// added at run time: they are added again, and those the new configuration
// binds, or sway no longer takes, are later answers (as are keys the old
// configuration held and the new one frees).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hotkeys/PerKeyRegistrar.h"
#include "platform/sway/SwayConfig.h"
#include "platform/sway/SwayIpc.h"

class QSocketNotifier;

namespace vantroo {

class SwayHotKeyRegistrar final : public PerKeyRegistrar {
public:
    // Connects to sway's socket at socketPath and reads its configuration.
    // Null with *error when sway cannot be reached. Needs a
    // QCoreApplication; answers and presses come from its event loop.
    static std::unique_ptr<SwayHotKeyRegistrar> Create(const std::string& socketPath,
                                                       SwayConfig::KeycodeResolver keycodes,
                                                       std::string* error);
    ~SwayHotKeyRegistrar() override;
    SwayHotKeyRegistrar(const SwayHotKeyRegistrar&) = delete;
    SwayHotKeyRegistrar& operator=(const SwayHotKeyRegistrar&) = delete;

    // Called once, from the event loop, when sway's connection closed (sway
    // ended or restarted): no key works any more, and none is answered
    // again.
    void SetGoneHandler(std::function<void()> handler) { FOnGone = std::move(handler); }

    // The sway command of a combination's binding ("nop vantroo_49220").
    static std::string CommandFor(HotKeyCombination combination);

private:
    struct Binding {
        const void* Owner = nullptr;
        HotKeyCombination Combination;
        std::string Combo;  // as sway reads it
        bool Lost = false;  // sway no longer holds it for Vantroo
    };

    SwayHotKeyRegistrar(std::unique_ptr<SwayIpc> commands, std::unique_ptr<SwayIpc> events,
                        SwayConfig::KeycodeResolver keycodes);
    BindingAnswer BindOne(const BindingRequest& request) override;
    // All of the set's bindings in one command list: one round trip, and
    // one more after each that sway refuses (it stops at the first).
    std::vector<BindingAnswer> BindMany(const std::vector<BindingRequest>& requests) override;
    void ReleaseOne(const void* owner) override;
    // The configuration's answer for combination: refused with the line
    // that binds it, or nullopt when it binds nothing there.
    std::optional<BindingAnswer> RefusedByConfig(HotKeyCombination combination) const;
    bool ReadConfig(std::string* error);
    bool Run(const std::string& command);
    // Runs commands as few command lists as sway allows; whether each
    // succeeded (false too for one not run: sway's connection ended).
    std::vector<bool> RunEach(const std::vector<std::string>& commands);
    void EventsReadable();
    void OnBindingEvent(const std::string& payload);
    void OnReload();
    void SwayGone();

    std::unique_ptr<SwayIpc> FCommands;
    std::unique_ptr<SwayIpc> FEvents;
    std::unique_ptr<QSocketNotifier> FNotifier;
    SwayConfig::KeycodeResolver FKeycodes;
    SwayConfig FConfig;
    std::vector<Binding> FBindings;  // every owner sway took once, lost or not
    std::function<void()> FOnGone;
    bool FGone = false;
};

}  // namespace vantroo
