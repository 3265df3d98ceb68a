#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gnome/GnomeKeybindings.h"

using namespace vantroo;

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
