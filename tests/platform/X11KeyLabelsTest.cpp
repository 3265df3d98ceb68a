// Key labels for the codes outside the fixed key-name tables.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "platform/x11/X11KeyLabels.h"

namespace vantroo {
namespace {

TEST(X11KeyLabelsTest, LabelsOfKeysOutsideTheFixedTables)
{
    const struct {
        std::uint8_t vk;
        const char* label;
    } cases[] = {
        {0x90, "Num Lock"}, {0x91, "Scroll Lock"}, {0x13, "Pause"}, {0x14, "Caps Lock"},
        {0x2C, "Print Screen"}, {0x5D, "Menu"}, {0x6A, "Num *"}, {0x6B, "Num +"},
        {0x6D, "Num -"}, {0x6E, "Num ."}, {0x6F, "Num /"}, {0xBA, ";"}, {0xBF, "/"},
        {0xC0, "`"}, {0xDE, "'"}, {0xE2, "<"}, {0xAD, "Volume Mute"},
        {0x00, ""}, {0x88, ""}, {0xFF, ""},
    };
    const X11KeyLabels labels;
    for (const auto& c : cases)
        EXPECT_EQ(labels.KeyLabel(c.vk), c.label) << std::hex << "vk 0x" << int(c.vk);
}

TEST(X11KeyLabelsTest, PrintableKeysymsGiveTheirUpperCaseCharacterInUtf8)
{
    EXPECT_EQ(X11KeyLabels::KeysymLabel(XK_q), "Q");
    EXPECT_EQ(X11KeyLabels::KeysymLabel(XK_eacute), "\xC3\x89");  // É
    EXPECT_EQ(X11KeyLabels::KeysymLabel(XK_ssharp), "\xC3\x9F");  // ß has no single capital
    EXPECT_EQ(X11KeyLabels::KeysymLabel(XK_division), "\xC3\xB7");
    EXPECT_EQ(X11KeyLabels::KeysymLabel(XK_space), "Space");
}

TEST(X11KeyLabelsTest, ShortcutTextUsesTheLabels)
{
    const X11KeyLabels labels;
    EXPECT_EQ(ShortCutToText(kCodeCtrl | kCodeAlt | 0xBA, &labels), "Ctrl+Alt+;");
    EXPECT_EQ(ShortCutToText(kCodeShift | 0x90, &labels), "Shift+Num Lock");
    EXPECT_EQ(ShortCutToText(kCodeShift | 0x88, &labels), "");
}

}  // namespace
}  // namespace vantroo
