#include "platform/gnome/GnomeAccelerators.h"

#include <cctype>
#include <utility>

#include "platform/linux/VirtualKeys.h"

namespace vantroo {

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Keysym names that mean the same key as the name the virtual-key table uses.
const char* CanonicalKeyName(const std::string& lower)
{
    static const std::pair<const char*, const char*> aliases[] = {
        {"page_up", "prior"}, {"page_down", "next"}, {"kp_page_up", "kp_prior"},
        {"kp_page_down", "kp_next"}, {"esc", "escape"}, {"del", "delete"}, {"ins", "insert"},
        {"enter", "return"}, {"backspace", "backspace"},
    };
    for (const auto& [alias, canonical] : aliases)
        if (lower == alias)
            return canonical;
    return nullptr;
}

std::uint8_t VirtualKeyForKeyName(const std::string& name)
{
    std::string lower = Lower(name);
    if (const char* canonical = CanonicalKeyName(lower))
        lower = canonical;
    for (int vk = 1; vk < 256; ++vk) {
        const std::string ours = KeysymNameForVirtualKey(std::uint8_t(vk));
        if (!ours.empty() && Lower(ours) == lower)
            return std::uint8_t(vk);
    }
    return 0;
}

}  // namespace

std::optional<Accelerator> ParseAccelerator(const std::string& text)
{
    Accelerator accelerator;
    std::size_t at = 0;
    while (at < text.size() && text[at] == '<') {
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos)
            return std::nullopt;
        const std::string modifier = Lower(text.substr(at + 1, end - at - 1));
        if (modifier == "control" || modifier == "ctrl" || modifier == "primary" || modifier == "ctl")
            accelerator.Ctrl = true;
        else if (modifier == "alt" || modifier == "mod1")
            accelerator.Alt = true;
        else if (modifier == "shift" || modifier == "shft")
            accelerator.Shift = true;
        else if (modifier != "release")
            accelerator.Other = true;
        at = end + 1;
    }
    accelerator.KeyName = text.substr(at);
    if (accelerator.KeyName.empty() || Lower(accelerator.KeyName) == "disabled")
        return std::nullopt;
    accelerator.Vk = VirtualKeyForKeyName(accelerator.KeyName);
    return accelerator;
}

std::string AcceleratorFor(HotKeyCombination combination)
{
    return CombinationText(combination, {"<Control>", "<Alt>", "<Shift>"});
}

bool AcceleratorMatches(const std::string& text, HotKeyCombination combination)
{
    const auto accelerator = ParseAccelerator(text);
    if (!accelerator || accelerator->Other || accelerator->Vk == 0)
        return false;
    // A shifted keysym (an upper-case letter) names the same key.
    return accelerator->Vk == combination.Vk &&
           accelerator->Ctrl == bool(combination.Modifiers & kModControl) &&
           accelerator->Alt == bool(combination.Modifiers & kModAlt) &&
           accelerator->Shift == bool(combination.Modifiers & kModShift);
}

std::string AcceleratorLabel(const std::string& text, const IKeyLabels* labels)
{
    const auto accelerator = ParseAccelerator(text);
    if (!accelerator)
        return {};
    std::string label = accelerator->Other ? "Super+" : "";
    if (accelerator->Vk != 0) {
        ShortcutCode code = accelerator->Vk;
        if (accelerator->Shift)
            code |= kCodeShift;
        if (accelerator->Ctrl)
            code |= kCodeCtrl;
        if (accelerator->Alt)
            code |= kCodeAlt;
        const std::string text = ShortCutToText(code, labels);
        if (!text.empty())
            return label + text;
    }
    if (accelerator->Shift)
        label += "Shift+";
    if (accelerator->Ctrl)
        label += "Ctrl+";
    if (accelerator->Alt)
        label += "Alt+";
    return label + accelerator->KeyName;
}

}  // namespace vantroo
