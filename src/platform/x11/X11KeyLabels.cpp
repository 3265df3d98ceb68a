#include "platform/x11/X11KeyLabels.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include "platform/linux/VirtualKeys.h"

namespace vantroo {

namespace {

struct KeysymName {
    std::uint32_t keysym;
    const char* name;
};

// Names in the style the Windows layouts give these keys.
constexpr KeysymName kKeysymNames[] = {
    {XK_BackSpace, "Backspace"},
    {XK_Tab, "Tab"},
    {XK_Clear, "Clear"},
    {XK_Return, "Enter"},
    {XK_Pause, "Pause"},
    {XK_Caps_Lock, "Caps Lock"},
    {XK_Escape, "Esc"},
    {XK_Prior, "Page Up"},
    {XK_Next, "Page Down"},
    {XK_End, "End"},
    {XK_Home, "Home"},
    {XK_Left, "Left"},
    {XK_Up, "Up"},
    {XK_Right, "Right"},
    {XK_Down, "Down"},
    {XK_Select, "Select"},
    {XK_Execute, "Execute"},
    {XK_Print, "Print Screen"},
    {XK_Insert, "Insert"},
    {XK_Delete, "Delete"},
    {XK_Help, "Help"},
    {XK_Menu, "Menu"},
    {XK_KP_Multiply, "Num *"},
    {XK_KP_Add, "Num +"},
    {XK_KP_Separator, "Num ,"},
    {XK_KP_Subtract, "Num -"},
    {XK_KP_Decimal, "Num ."},
    {XK_KP_Divide, "Num /"},
    {XK_Num_Lock, "Num Lock"},
    {XK_Scroll_Lock, "Scroll Lock"},
    {XF86XK_Sleep, "Sleep"},
    {XF86XK_Back, "Browser Back"},
    {XF86XK_Forward, "Browser Forward"},
    {XF86XK_Refresh, "Browser Refresh"},
    {XF86XK_Stop, "Browser Stop"},
    {XF86XK_Search, "Browser Search"},
    {XF86XK_Favorites, "Browser Favorites"},
    {XF86XK_HomePage, "Browser Home"},
    {XF86XK_AudioMute, "Volume Mute"},
    {XF86XK_AudioLowerVolume, "Volume Down"},
    {XF86XK_AudioRaiseVolume, "Volume Up"},
    {XF86XK_AudioNext, "Next Track"},
    {XF86XK_AudioPrev, "Previous Track"},
    {XF86XK_AudioStop, "Stop"},
    {XF86XK_AudioPlay, "Play/Pause"},
    {XF86XK_Mail, "Mail"},
    {XF86XK_AudioMedia, "Media"},
    {XF86XK_MyComputer, "Computer"},
    {XF86XK_Calculator, "Calculator"},
};

// Upper-case form of a Latin-1 code point, where Latin-1 has one.
unsigned UpperLatin1(unsigned c)
{
    if (c >= 'a' && c <= 'z')
        return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    return c;
}

std::string Utf8(unsigned c)
{
    if (c < 0x80)
        return std::string(1, char(c));
    return {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
}

}  // namespace

std::string X11KeyLabels::KeysymLabel(std::uint32_t keysym)
{
    // Latin-1 keysyms equal their code points; space has a name instead.
    if ((keysym > 0x20 && keysym <= 0x7E) || (keysym >= 0xA1 && keysym <= 0xFF))
        return Utf8(UpperLatin1(keysym));
    if (keysym == XK_space)
        return "Space";
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return "Num " + std::to_string(keysym - XK_KP_0);
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return "F" + std::to_string(keysym - XK_F1 + 1);
    for (const KeysymName& entry : kKeysymNames) {
        if (entry.keysym == keysym)
            return entry.name;
    }
    return {};
}

std::string X11KeyLabels::KeyLabel(std::uint8_t vk) const
{
    return KeysymLabel(KeysymForVirtualKey(vk));
}

}  // namespace vantroo
