#include "platform/linux/VirtualKeys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace vantroo {

namespace {

struct KeyPair {
    std::uint8_t vk;
    std::uint32_t keysym;
};

struct NamedKey {
    std::uint8_t vk;
    std::uint32_t keysym;
    const char* name;  // the keysym's name, as xkb spells it
};

#define KEY(vk, name) {vk, XK_##name, #name}
#define XF86_KEY(vk, name) {vk, XF86XK_##name, "XF86" #name}

// One row per virtual-key code, in both directions.
constexpr NamedKey kVirtualKeys[] = {
    KEY(0x08, BackSpace),
    KEY(0x09, Tab),
    KEY(0x0C, Clear),
    KEY(0x0D, Return),
    KEY(0x13, Pause),
    KEY(0x14, Caps_Lock),
    KEY(0x1B, Escape),
    KEY(0x20, space),
    KEY(0x21, Prior),
    KEY(0x22, Next),
    KEY(0x23, End),
    KEY(0x24, Home),
    KEY(0x25, Left),
    KEY(0x26, Up),
    KEY(0x27, Right),
    KEY(0x28, Down),
    KEY(0x29, Select),
    KEY(0x2B, Execute),
    KEY(0x2C, Print),
    KEY(0x2D, Insert),
    KEY(0x2E, Delete),
    KEY(0x2F, Help),
    KEY(0x5D, Menu),
    XF86_KEY(0x5F, Sleep),
    KEY(0x6A, KP_Multiply),
    KEY(0x6B, KP_Add),
    KEY(0x6C, KP_Separator),
    KEY(0x6D, KP_Subtract),
    KEY(0x6E, KP_Decimal),
    KEY(0x6F, KP_Divide),
    KEY(0x90, Num_Lock),
    KEY(0x91, Scroll_Lock),
    XF86_KEY(0xA6, Back),
    XF86_KEY(0xA7, Forward),
    XF86_KEY(0xA8, Refresh),
    XF86_KEY(0xA9, Stop),
    XF86_KEY(0xAA, Search),
    XF86_KEY(0xAB, Favorites),
    XF86_KEY(0xAC, HomePage),
    XF86_KEY(0xAD, AudioMute),
    XF86_KEY(0xAE, AudioLowerVolume),
    XF86_KEY(0xAF, AudioRaiseVolume),
    XF86_KEY(0xB0, AudioNext),
    XF86_KEY(0xB1, AudioPrev),
    XF86_KEY(0xB2, AudioStop),
    XF86_KEY(0xB3, AudioPlay),
    XF86_KEY(0xB4, Mail),
    XF86_KEY(0xB5, AudioMedia),
    XF86_KEY(0xB6, MyComputer),
    XF86_KEY(0xB7, Calculator),
    KEY(0xBA, semicolon),
    KEY(0xBB, equal),
    KEY(0xBC, comma),
    KEY(0xBD, minus),
    KEY(0xBE, period),
    KEY(0xBF, slash),
    KEY(0xC0, grave),
    KEY(0xDB, bracketleft),
    KEY(0xDC, backslash),
    KEY(0xDD, bracketright),
    KEY(0xDE, apostrophe),
    KEY(0xE2, less),
};

// Keysyms that a key of the table also produces (with Shift on the US
// layout, or on the keypad without Num Lock); read in one direction only.
constexpr KeyPair kAliases[] = {
    {0x09, XK_ISO_Left_Tab},
    {0x0D, XK_KP_Enter},
    {0x13, XK_Break},
    {0x2C, XK_Sys_Req},
    {0x30, XK_parenright},
    {0x31, XK_exclam},
    {0x32, XK_at},
    {0x33, XK_numbersign},
    {0x34, XK_dollar},
    {0x35, XK_percent},
    {0x36, XK_asciicircum},
    {0x37, XK_ampersand},
    {0x38, XK_asterisk},
    {0x39, XK_parenleft},
    {0xBA, XK_colon},
    {0xBB, XK_plus},
    // XK_less is the 102nd key's own keysym; Shift+comma gives it too on
    // the US layout, but the table's row wins.
    {0xBE, XK_greater},
    {0xBD, XK_underscore},
    {0xBF, XK_question},
    {0xC0, XK_asciitilde},
    {0xDB, XK_braceleft},
    {0xDC, XK_bar},
    {0xDD, XK_braceright},
    {0xDE, XK_quotedbl},
    {0x0C, XK_KP_Begin},
    {0x21, XK_KP_Prior},
    {0x22, XK_KP_Next},
    {0x23, XK_KP_End},
    {0x24, XK_KP_Home},
    {0x25, XK_KP_Left},
    {0x26, XK_KP_Up},
    {0x27, XK_KP_Right},
    {0x28, XK_KP_Down},
    {0x2D, XK_KP_Insert},
    {0x2E, XK_KP_Delete},
    {0xB3, XF86XK_AudioPause},
};

}  // namespace

std::uint32_t KeysymForVirtualKey(std::uint8_t vk)
{
    if (vk >= 0x30 && vk <= 0x39)
        return XK_0 + (vk - 0x30);
    if (vk >= 0x41 && vk <= 0x5A)
        return XK_a + (vk - 0x41);
    if (vk >= 0x60 && vk <= 0x69)
        return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87)
        return XK_F1 + (vk - 0x70);
    for (const NamedKey& key : kVirtualKeys) {
        if (key.vk == vk)
            return key.keysym;
    }
    return 0;
}

std::string KeysymNameForVirtualKey(std::uint8_t vk)
{
    if (vk >= 0x30 && vk <= 0x39)
        return std::string(1, char(vk));
    if (vk >= 0x41 && vk <= 0x5A)
        return std::string(1, char(vk - 0x41 + 'a'));
    if (vk >= 0x60 && vk <= 0x69)
        return "KP_" + std::to_string(vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87)
        return "F" + std::to_string(vk - 0x6F);
    for (const NamedKey& key : kVirtualKeys) {
        if (key.vk == vk)
            return key.name;
    }
    return {};
}

std::uint8_t VirtualKeyForKeysym(std::uint32_t keysym)
{
    if (keysym >= XK_0 && keysym <= XK_9)
        return std::uint8_t(0x30 + (keysym - XK_0));
    if (keysym >= XK_a && keysym <= XK_z)
        return std::uint8_t(0x41 + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return std::uint8_t(0x41 + (keysym - XK_A));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return std::uint8_t(0x60 + (keysym - XK_KP_0));
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return std::uint8_t(0x70 + (keysym - XK_F1));
    for (const NamedKey& key : kVirtualKeys) {
        if (key.keysym == keysym)
            return key.vk;
    }
    for (const KeyPair& pair : kAliases) {
        if (pair.keysym == keysym)
            return pair.vk;
    }
    return 0;
}

std::string CombinationText(HotKeyCombination combination, ModifierWords words)
{
    const std::string key = KeysymNameForVirtualKey(combination.Vk);
    if (key.empty())
        return {};
    std::string text;
    if (combination.Modifiers & kModControl)
        text += words.Ctrl;
    if (combination.Modifiers & kModAlt)
        text += words.Alt;
    if (combination.Modifiers & kModShift)
        text += words.Shift;
    return text + key;
}

}  // namespace vantroo
