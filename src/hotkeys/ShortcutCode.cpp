#include "hotkeys/ShortcutCode.h"

#include <array>

namespace vantroo {

KeyAndModifiers ShortCutToKey(ShortcutCode shortCut)
{
    KeyAndModifiers result;
    result.Key = shortCut & kCodeKeyMask;
    result.Modifiers.Shift = (shortCut & kCodeShift) != 0;
    result.Modifiers.Ctrl = (shortCut & kCodeCtrl) != 0;
    result.Modifiers.Alt = (shortCut & kCodeAlt) != 0;
    return result;
}

namespace {

const char* StoredKeyName(std::uint8_t vk)
{
    switch (vk) {
    case 0x08: return "BkSp";
    case 0x09: return "Tab";
    case 0x0D: return "Enter";
    case 0x1B: return "Esc";
    case 0x20: return "Space";
    case 0x21: return "PgUp";
    case 0x22: return "PgDn";
    case 0x23: return "End";
    case 0x24: return "Home";
    case 0x25: return "Left";
    case 0x26: return "Up";
    case 0x27: return "Right";
    case 0x28: return "Down";
    case 0x2D: return "Ins";
    case 0x2E: return "Del";
    default: return nullptr;
    }
}

std::string KeyName(std::uint8_t vk, const IKeyLabels* labels)
{
    if (const char* stored = StoredKeyName(vk))
        return stored;
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A))
        return std::string(1, char(vk));
    if (vk >= 0x60 && vk <= 0x69)
        return std::string(1, char(vk - 0x30));
    if (vk >= 0x70 && vk <= 0x87)
        return "F" + std::to_string(vk - 0x6F);
    if (vk == 0 || labels == nullptr)
        return {};
    return labels->KeyLabel(vk);
}

// Blanks dropped, ASCII letters in lower case: the form in which key texts
// are compared.
std::string Folded(std::string_view text)
{
    std::string folded;
    for (const char c : text) {
        if (c == ' ' || c == '\t')
            continue;
        folded += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return folded;
}

// The names people write for the keys whose stored names are short ones,
// folded as Folded folds them ("Page Up" is "pageup").
std::uint8_t LongKeyName(const std::string& folded)
{
    static constexpr std::pair<std::string_view, std::uint8_t> names[] = {
        {"backspace", 0x08}, {"back", 0x08},     {"return", 0x0D},    {"escape", 0x1B},   {"spacebar", 0x20},
        {"pageup", 0x21},    {"prior", 0x21},    {"pagedown", 0x22},  {"pgdown", 0x22},   {"next", 0x22},
        {"insert", 0x2D},    {"delete", 0x2E},   {"arrowleft", 0x25}, {"arrowup", 0x26},  {"arrowright", 0x27},
        {"arrowdown", 0x28},
    };
    for (const auto& [name, vk] : names) {
        if (folded == name)
            return vk;
    }
    return 0;
}

bool IsModifierKey(std::uint8_t vk)
{
    return (vk >= 0x10 && vk <= 0x12) || (vk >= 0xA0 && vk <= 0xA5);
}

}  // namespace

std::string ShortCutToText(ShortcutCode shortCut, const IKeyLabels* labels)
{
    const std::string name = KeyName(std::uint8_t(shortCut & 0xFF), labels);
    if (name.empty())
        return {};
    std::string text;
    if (shortCut & kCodeShift)
        text += "Shift+";
    if (shortCut & kCodeCtrl)
        text += "Ctrl+";
    if (shortCut & kCodeAlt)
        text += "Alt+";
    return text + name;
}

std::optional<ShortcutCode> TextToShortCut(std::string_view text, const IKeyLabels* labels)
{
    std::string rest = Folded(text);
    ShortcutCode modifiers = 0;
    constexpr std::array<std::pair<std::string_view, ShortcutCode>, 4> prefixes{
        {{"shift+", kCodeShift}, {"ctrl+", kCodeCtrl}, {"control+", kCodeCtrl}, {"alt+", kCodeAlt}}};
    for (bool found = true; found;) {
        found = false;
        for (const auto& [prefix, bit] : prefixes) {
            // A "+" key keeps its own name: "Ctrl++" is Ctrl and "+".
            if (rest.size() > prefix.size() && rest.compare(0, prefix.size(), prefix) == 0) {
                // "Ctrl+Ctrl+D" is a slip, not a combination.
                if (modifiers & bit)
                    return std::nullopt;
                modifiers |= bit;
                rest.erase(0, prefix.size());
                found = true;
            }
        }
    }
    if (rest.empty())
        return std::nullopt;
    if (const std::uint8_t vk = LongKeyName(rest))
        return ShortcutCode(modifiers | vk);
    // The lowest code of that name wins, so "5" is the digit row's, as
    // the key field records it.
    for (unsigned vk = 1; vk <= 0xFF; ++vk) {
        if (IsModifierKey(std::uint8_t(vk)))
            continue;
        const std::string name = KeyName(std::uint8_t(vk), labels);
        if (!name.empty() && Folded(name) == rest)
            return ShortcutCode(modifiers | vk);
    }
    return std::nullopt;
}

}  // namespace vantroo
