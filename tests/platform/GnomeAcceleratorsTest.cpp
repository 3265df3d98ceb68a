#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gnome/GnomeShortcutRegistrar.h"

using namespace vantroo;

namespace {

const HotKeyCombination kCtrlAltD{kModControl | kModAlt, 'D'};

}  // namespace

TEST(GnomeAccelerators, WrittenAsGnomeWritesThem)
{
    EXPECT_EQ(AcceleratorFor(kCtrlAltD), "<Control><Alt>d");
    EXPECT_EQ(AcceleratorFor({kModControl | kModShift, 0x74}), "<Control><Shift>F5");
    EXPECT_EQ(AcceleratorFor({kModAlt, 0xBA}), "<Alt>semicolon");
    EXPECT_EQ(AcceleratorFor({kModAlt, 0x22}), "<Alt>Next");
    EXPECT_EQ(AcceleratorFor({kModAlt, 0}), "");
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

TEST(GnomeAccelerators, LabelsAsTheMenusShowKeys)
{
    EXPECT_EQ(AcceleratorLabel("<Control><Alt>j", nullptr), "Ctrl+Alt+J");
    EXPECT_EQ(AcceleratorLabel("<Super>d", nullptr), "Super+D");
    EXPECT_EQ(AcceleratorLabel("", nullptr), "");
}

TEST(GnomeCustomList, TheUsersEntriesKeepTheirPlaceAndOrder)
{
    const std::string folder = kCustomKeybindingsFolder;
    const std::string mine0 = folder + "custom0/", mine1 = folder + "custom1/";
    const std::string old = VantrooEntryPath(49220), now = VantrooEntryPath(49221);
    EXPECT_EQ(old, folder + "vantroo-49220/");
    EXPECT_TRUE(IsVantrooEntryPath(old));
    EXPECT_FALSE(IsVantrooEntryPath(mine0));
    EXPECT_FALSE(IsVantrooEntryPath("/elsewhere/vantroo-1/"));

    EXPECT_EQ(MergedCustomList({mine1, old, mine0}, {now}), (std::vector<std::string>{mine1, mine0, now}));
    EXPECT_EQ(MergedCustomList({mine1, old, mine0, old}, {}), (std::vector<std::string>{mine1, mine0}));
    EXPECT_EQ(MergedCustomList({}, {old, now}), (std::vector<std::string>{old, now}));
}
