#pragma once
// GTK accelerators ("<Control><Alt>d") as GNOME's keybinding settings hold
// them, read and written without touching the settings themselves.

#include <cstdint>
#include <optional>
#include <string>

#include "hotkeys/HotKeyRegistrar.h"
#include "hotkeys/ShortcutCode.h"

namespace vantroo {

struct Accelerator {
    bool Ctrl = false, Alt = false, Shift = false;
    bool Other = false;  // Super, Hyper, Meta and the like, which a shortcut code cannot hold
    std::uint8_t Vk = 0;  // 0 when the key is not one a shortcut code can name
    std::string KeyName;
};
// nullopt for an empty or disabled value, or one that is no accelerator.
std::optional<Accelerator> ParseAccelerator(const std::string& text);
// The accelerator of a combination ("<Control><Alt>d"); "" when the key has no keysym.
std::string AcceleratorFor(HotKeyCombination combination);
// Whether text names combination (modifiers and key, whatever the spelling).
bool AcceleratorMatches(const std::string& text, HotKeyCombination combination);
// How a menu names an accelerator: "Super+D", "Ctrl+Alt+F5".
std::string AcceleratorLabel(const std::string& text, const IKeyLabels* labels);

}  // namespace vantroo
