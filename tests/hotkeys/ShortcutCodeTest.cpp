#include <gtest/gtest.h>

#include "hotkeys/ShortcutCode.h"

using namespace vantroo;

namespace {

class TableLabels : public IKeyLabels {
public:
    std::string KeyLabel(std::uint8_t vk) const override
    {
        ++Asked;
        switch (vk) {
        case 0x90: return "Num Lock";
        case 0x88: return "F25ish";
        case 0xBA: return ";";
        default: return "";
        }
    }
    mutable int Asked = 0;
};

}  // namespace

TEST(ShortCutToKey, SplitsKeyAndModifiers)
{
    const KeyAndModifiers split = ShortCutToKey(0x4000 | 0x8000 | 0x0144);
    EXPECT_EQ(split.Key, 0x0144);
    EXPECT_TRUE(split.Modifiers.Ctrl);
    EXPECT_TRUE(split.Modifiers.Alt);
    EXPECT_FALSE(split.Modifiers.Shift);
    EXPECT_EQ(split.Modifiers.Count(), 2);
    EXPECT_EQ(ShortCutToKey(0x2000).Key, 0);
    EXPECT_EQ(ShortCutToKey(0x2000).Modifiers.Count(), 1);
}

TEST(ShortCutToText, NamesByTableThenLayout)
{
    TableLabels labels;
    const struct {
        ShortcutCode code;
        const char* text;
    } cases[] = {
        {0, ""},
        {0x2000 | 0x4000, ""},                 // modifiers without a key
        {0x4000 | 0x8000 | 0x44, "Ctrl+Alt+D"},
        {0x2000 | 0x7B, "Shift+F12"},
        {0x20, "Space"},
        {0x08, "BkSp"},
        {0x2E | 0x4000, "Ctrl+Del"},
        {0x65, "5"},                           // keypad digit reads as the digit
        {0x35, "5"},
        {0x4000 | 0x65, "Ctrl+5"},
        {0x87, "F24"},
        {0x70, "F1"},
        {0x88, "F25ish"},                      // past F24: the layout's name
        {0x2000 | 0x4000 | 0x8000 | 0x24, "Shift+Ctrl+Alt+Home"},
        {0x0100 | 0x41 | 0x4000, "Ctrl+A"},    // bits 8-12 never change the text
        {0x90 | 0x8000, "Alt+Num Lock"},
        {0xBA | 0x4000 | 0x8000, "Ctrl+Alt+;"},
        {0xFF | 0x4000, ""},                   // a key without any name
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortCutToText(c.code, &labels), c.text) << std::hex << c.code;
}

TEST(ShortCutToText, FixedNamesNeverAskTheLayout)
{
    TableLabels labels;
    ShortCutToText(0x44, &labels);
    ShortCutToText(0x21, &labels);
    ShortCutToText(0x6F + 24, &labels);
    EXPECT_EQ(labels.Asked, 0);
    EXPECT_EQ(ShortCutToText(0x90, nullptr), "");
}
