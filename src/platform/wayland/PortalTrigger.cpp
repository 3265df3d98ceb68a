#include "platform/wayland/PortalTrigger.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "hotkeys/ShortcutCode.h"
#include "platform/linux/VirtualKeys.h"

namespace vantroo {

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A trigger cut into its modifier words and its key; "+" itself may be the
// key ("Ctrl++").
struct TriggerParts {
    std::vector<std::string> Modifiers;
    std::string Key;
};

TriggerParts Split(const std::string& trigger)
{
    TriggerParts parts;
    std::string text = Trimmed(trigger);
    bool plusKey = false;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "++") == 0) {
        plusKey = true;
        text.erase(text.size() - 2);
    } else if (text == "+") {
        return {{}, "+"};
    }
    std::size_t start = 0;
    std::vector<std::string> words;
    for (;;) {
        const std::size_t plus = text.find('+', start);
        words.push_back(Trimmed(text.substr(start, plus == std::string::npos ? std::string::npos : plus - start)));
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    if (plusKey) {
        parts.Modifiers = words;
        parts.Key = "+";
    } else {
        parts.Key = words.back();
        words.pop_back();
        parts.Modifiers = words;
    }
    return parts;
}

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

// GTK's accelerator syntax, as GNOME describes a trigger ("<Control><Alt>d"),
// in the "+" form: "Control+Alt+d". "" when text holds none.
std::string AcceleratorAsPlusForm(const std::string& text)
{
    const std::size_t open = text.find('<');
    if (open == std::string::npos || text.find('>', open) == std::string::npos)
        return {};
    std::string plusForm;
    std::size_t at = open;
    while (at < text.size() && text[at] == '<') {
        const std::size_t close = text.find('>', at);
        if (close == std::string::npos)
            return {};
        plusForm += text.substr(at + 1, close - at - 1) + "+";
        at = close + 1;
    }
    std::size_t end = at;
    while (end < text.size() && !Blank(text[end]))
        ++end;
    return plusForm + text.substr(at, end - at);
}

// The part of a desktop's trigger text that names the keys, in the "+"
// form. GNOME describes the trigger in words ("Press <Control><Alt>d");
// KDE shows the keys alone ("Ctrl+Alt+K", " Ctrl + Alt + K "). The words
// around them do not count.
std::string KeysOfTrigger(const std::string& trigger)
{
    if (std::string accelerator = AcceleratorAsPlusForm(trigger); !accelerator.empty())
        return accelerator;
    // Blanks around a "+" join its neighbours; the rest part words.
    std::string joined;
    for (std::size_t i = 0; i < trigger.size(); ++i) {
        if (Blank(trigger[i])) {
            std::size_t after = i;
            while (after < trigger.size() && Blank(trigger[after]))
                ++after;
            const bool nextToPlus = (!joined.empty() && joined.back() == '+') ||
                                    (after < trigger.size() && trigger[after] == '+');
            if (!nextToPlus && !joined.empty() && after < trigger.size())
                joined += ' ';
            i = after - 1;
            continue;
        }
        joined += trigger[i];
    }
    std::vector<std::string> words;
    for (std::size_t start = 0; start < joined.size();) {
        const std::size_t blank = joined.find(' ', start);
        words.push_back(joined.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        start = blank == std::string::npos ? joined.size() : blank + 1;
    }
    if (words.empty())
        return {};
    // The keys are the word with a "+" in it; a lone word is a key alone;
    // among words without a "+", the last ("Press F5").
    for (auto word = words.rbegin(); word != words.rend(); ++word) {
        if (word->find('+') != std::string::npos)
            return *word;
    }
    return words.back();
}

// The registrar's flag of a modifier word; 0 for one a shortcut code cannot
// hold, -1 for a word that is no modifier.
int ModifierFlag(const std::string& word)
{
    const std::string name = Lower(word);
    if (name == "ctrl" || name == "control" || name == "primary")
        return int(kModControl);
    if (name == "alt" || name == "mod1")
        return int(kModAlt);
    if (name == "shift")
        return int(kModShift);
    if (name == "logo" || name == "meta" || name == "super" || name == "hyper" || name == "mod4" ||
        name == "num" || name == "altgr")
        return 0;
    return -1;
}

// Names desktops show for keys whose keysym name differs (Qt's portable
// texts among them).
std::string KeysymNameOfDisplayName(const std::string& name)
{
    static const struct {
        const char* Shown;
        const char* Keysym;
    } kNames[] = {
        {"pgup", "prior"},       {"page up", "prior"},    {"page_up", "prior"},  {"pgdown", "next"},
        {"page down", "next"},   {"page_down", "next"},   {"del", "delete"},     {"ins", "insert"},
        {"esc", "escape"},       {"backspace", "backspace"}, {"enter", "return"}, {"space", "space"},
        {"print", "print"},      {"scrolllock", "scroll_lock"}, {"numlock", "num_lock"},
        {"capslock", "caps_lock"},
    };
    const std::string lower = Lower(name);
    for (const auto& entry : kNames) {
        if (lower == entry.Shown)
            return entry.Keysym;
    }
    return lower;
}

// The virtual-key code of a key's name: its keysym name (any case), a name
// a desktop shows for it, or the one character it types.
std::uint8_t VirtualKeyOfName(const std::string& name)
{
    if (name.empty())
        return 0;
    const std::string wanted = KeysymNameOfDisplayName(name);
    for (int vk = 1; vk < 256; ++vk) {
        const std::string keysymName = KeysymNameForVirtualKey(std::uint8_t(vk));
        if (!keysymName.empty() && Lower(keysymName) == wanted)
            return std::uint8_t(vk);
    }
    // One Latin-1 character is its own keysym (";" is 0x3b).
    if (name.size() == 1)
        return VirtualKeyForKeysym(static_cast<unsigned char>(name[0]));
    return 0;
}

}  // namespace

std::string XdgTriggerOf(HotKeyCombination combination)
{
    return CombinationText(combination, {"CTRL+", "ALT+", "SHIFT+"});
}

std::optional<HotKeyCombination> CombinationOfTrigger(const std::string& trigger)
{
    const std::string keys = KeysOfTrigger(trigger);
    if (keys.empty())
        return std::nullopt;
    const TriggerParts parts = Split(keys);
    HotKeyCombination combination;
    for (const std::string& word : parts.Modifiers) {
        const int flag = ModifierFlag(word);
        if (flag <= 0)
            return std::nullopt;
        combination.Modifiers |= unsigned(flag);
    }
    combination.Vk = VirtualKeyOfName(parts.Key);
    if (combination.Vk == 0)
        return std::nullopt;
    return combination;
}

std::string DifferingTrigger(HotKeyCombination asked, const std::string& trigger, const IKeyLabels* labels)
{
    if (Trimmed(trigger).empty())
        return {};
    if (const auto bound = CombinationOfTrigger(trigger))
        return *bound == asked ? std::string() : trigger;
    // A key outside the tables: by the layout's label, with the same modifiers.
    const TriggerParts parts = Split(KeysOfTrigger(trigger));
    unsigned modifiers = 0;
    for (const std::string& word : parts.Modifiers) {
        const int flag = ModifierFlag(word);
        if (flag <= 0)
            return trigger;
        modifiers |= unsigned(flag);
    }
    const std::string label = Lower(ShortCutToText(asked.Vk, labels));
    return modifiers == asked.Modifiers && !label.empty() && Lower(parts.Key) == label ? std::string() : trigger;
}

}  // namespace vantroo
