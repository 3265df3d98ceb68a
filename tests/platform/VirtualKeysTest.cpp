// The virtual-key table: no display needed.

#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include "platform/linux/VirtualKeys.h"

namespace vantroo {
namespace {

TEST(VirtualKeysTest, EveryCodeWithAKeysymComesBackFromIt)
{
    // Catches two codes sharing a keysym, which would make a stored
    // shortcut turn into another one when the key field reads it back.
    int mapped = 0;
    for (int vk = 0; vk < 256; ++vk) {
        const std::uint32_t keysym = KeysymForVirtualKey(std::uint8_t(vk));
        if (keysym == 0)
            continue;
        ++mapped;
        EXPECT_EQ(VirtualKeyForKeysym(keysym), vk) << std::hex << "vk 0x" << vk;
    }
    EXPECT_GT(mapped, 36 + 24 + 10);  // at least letters, digits, F keys and the keypad
}

TEST(VirtualKeysTest, CodesMapToTheirUsLayoutKeysyms)
{
    const struct {
        std::uint8_t vk;
        std::uint32_t keysym;
    } cases[] = {
        {0x41, XK_a}, {0x5A, XK_z}, {0x30, XK_0}, {0x39, XK_9},
        {0x70, XK_F1}, {0x87, XK_F24}, {0x60, XK_KP_0}, {0x69, XK_KP_9},
        {0x6A, XK_KP_Multiply}, {0x6F, XK_KP_Divide}, {0x6E, XK_KP_Decimal},
        {0x08, XK_BackSpace}, {0x0D, XK_Return}, {0x21, XK_Prior}, {0x22, XK_Next},
        {0x25, XK_Left}, {0x28, XK_Down}, {0x2C, XK_Print}, {0x2E, XK_Delete},
        {0x5D, XK_Menu}, {0x13, XK_Pause}, {0x90, XK_Num_Lock}, {0x91, XK_Scroll_Lock},
        {0xBA, XK_semicolon}, {0xBB, XK_equal}, {0xC0, XK_grave}, {0xDC, XK_backslash},
        {0xDE, XK_apostrophe}, {0xE2, XK_less}, {0xAF, XF86XK_AudioRaiseVolume},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeysymForVirtualKey(c.vk), c.keysym) << std::hex << "vk 0x" << int(c.vk);
}

TEST(VirtualKeysTest, KeysymNamesAreThoseOfShortcutTriggers)
{
    const struct {
        std::uint8_t vk;
        const char* name;
    } cases[] = {
        {0x4B, "k"}, {0x30, "0"}, {0x74, "F5"}, {0x87, "F24"}, {0x65, "KP_5"},
        {0x21, "Prior"}, {0xBA, "semicolon"}, {0xAF, "XF86AudioRaiseVolume"},
        {0x00, ""}, {0xFF, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeysymNameForVirtualKey(c.vk), c.name) << std::hex << "vk 0x" << int(c.vk);
}

TEST(VirtualKeysTest, ShiftedAndKeypadKeysymsGiveTheKeysCode)
{
    const struct {
        std::uint32_t keysym;
        std::uint8_t vk;
    } cases[] = {
        {XK_A, 0x41}, {XK_Z, 0x5A}, {XK_exclam, 0x31}, {XK_parenright, 0x30},
        {XK_colon, 0xBA}, {XK_plus, 0xBB}, {XK_underscore, 0xBD}, {XK_question, 0xBF},
        {XK_asciitilde, 0xC0}, {XK_braceleft, 0xDB}, {XK_bar, 0xDC}, {XK_quotedbl, 0xDE},
        {XK_greater, 0xBE}, {XK_ISO_Left_Tab, 0x09}, {XK_KP_Enter, 0x0D},
        {XK_KP_Home, 0x24}, {XK_KP_Insert, 0x2D}, {XK_KP_Delete, 0x2E}, {XK_KP_Begin, 0x0C},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyForKeysym(c.keysym), c.vk) << std::hex << "keysym 0x" << c.keysym;
}

TEST(VirtualKeysTest, UnknownCodesAndKeysymsGiveZero)
{
    for (std::uint8_t vk : {0x00, 0x07, 0x88, 0xFF})
        EXPECT_EQ(KeysymForVirtualKey(vk), 0u) << int(vk);
    for (std::uint32_t keysym : {0u, std::uint32_t(XK_Shift_L), std::uint32_t(XK_Control_L),
                                 std::uint32_t(XK_Super_L), std::uint32_t(XK_eacute)})
        EXPECT_EQ(VirtualKeyForKeysym(keysym), 0) << std::hex << keysym;
}

}  // namespace
}  // namespace vantroo
