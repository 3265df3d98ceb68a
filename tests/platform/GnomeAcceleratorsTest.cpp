#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/gnome/GnomeAccelerators.h"

using namespace vantroo;

namespace {

const HotKeyCombination kCtrlAltD{kModControl | kModAlt, 'D'};

}  // namespace

TEST(GnomeAccelerators, WrittenAsGnomeWritesThem)
{
    const std::pair<HotKeyCombination, const char*> cases[] = {
        {kCtrlAltD, "<Control><Alt>d"},
        {{kModControl | kModShift, 0x74}, "<Control><Shift>F5"},
        {{kModAlt, 0xBA}, "<Alt>semicolon"},
        {{kModAlt, 0x22}, "<Alt>Next"},
        {{kModAlt, 0}, ""},
    };
    for (const auto& [combination, text] : cases)
        EXPECT_EQ(AcceleratorFor(combination), text) << text;
}

TEST(GnomeAccelerators, AnySpellingOfTheSameCombinationMatches)
{
    // Spellings GNOME's settings hold for Ctrl+Alt+D, and ones that differ.
    const std::pair<const char*, bool> cases[] = {
        {"<Control><Alt>d", true}, {"<Primary><Alt>d", true}, {"<Alt><Ctrl>D", true},
        {"<ctrl><mod1>d", true},   {"<Control><Alt><Release>d", true},
        {"<Control><Alt><Super>d", false}, {"<Control>d", false}, {"<Control><Alt><Shift>d", false},
        {"<Control><Alt>e", false}, {"", false}, {"disabled", false}, {"<Control><Alt>", false},
        {"<Control<Alt>d", false},
    };
    for (const auto& [text, matches] : cases)
        EXPECT_EQ(AcceleratorMatches(text, kCtrlAltD), matches) << text;
    EXPECT_TRUE(AcceleratorMatches("<Alt>Page_Down", {kModAlt, 0x22}));
    EXPECT_TRUE(AcceleratorMatches("<Control><Alt>Delete", {kModControl | kModAlt, 0x2E}));
    EXPECT_TRUE(AcceleratorMatches("<Shift><Control>F5", {kModControl | kModShift, 0x74}));
}

TEST(GnomeAccelerators, WhatIsWrittenIsReadBackAsTheSameCombination)
{
    // Refusing a taken key and seeing the user's edits both rest on this.
    const unsigned modifierSets[] = {kModControl | kModAlt, kModShift, kModControl | kModAlt | kModShift, 0};
    int written = 0;
    for (unsigned modifiers : modifierSets)
        for (int vk = 1; vk < 256; ++vk) {
            const HotKeyCombination combination{modifiers, std::uint8_t(vk)};
            const std::string text = AcceleratorFor(combination);
            if (text.empty())
                continue;
            ++written;
            EXPECT_TRUE(AcceleratorMatches(text, combination)) << text << " (virtual key " << vk << ")";
        }
    EXPECT_GT(written, 4 * 80);
}

TEST(GnomeAccelerators, LabelsAsTheMenusShowKeys)
{
    const std::pair<const char*, const char*> cases[] = {
        {"<Control><Alt>j", "Ctrl+Alt+J"},
        {"<Super>d", "Super+D"},
        {"<Shift><Alt>Page_Up", "Shift+Alt+PgUp"},
        // A key no shortcut code names keeps GNOME's name.
        {"<Control><Alt>XF86AudioPlay", "Ctrl+Alt+XF86AudioPlay"},
        {"<Super>", ""},
        {"", ""},
    };
    for (const auto& [text, label] : cases)
        EXPECT_EQ(AcceleratorLabel(text, nullptr), label) << text;
}
