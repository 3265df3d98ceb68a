#include <gtest/gtest.h>

#include "Fakes.h"
#include "core/ShortcutTable.h"

using namespace vantroo;

namespace {

std::vector<std::string> Paths(const ShortcutTable& table)
{
    std::vector<std::string> paths;
    for (int i = 0; i < table.Count(); ++i)
        paths.push_back(table[i].Path);
    return paths;
}

auto* Tag(int n) { return reinterpret_cast<TfisHotKey*>(std::uintptr_t(n)); }

}  // namespace

TEST(ShortcutTable, SortsWithTheInjectedOrderInEitherInsertionOrder)
{
    for (bool booksFirst : {false, true}) {
        ShortcutTable table(vantroo::testing::CompareIgnoringCase);
        if (booksFirst)
            table.Add("/srv/Books", nullptr);
        table.Add("/srv/apps", nullptr);
        if (!booksFirst)
            table.Add("/srv/Books", nullptr);
        table.Add("/a", nullptr);
        EXPECT_EQ(Paths(table), (std::vector<std::string>{"/a", "/srv/apps", "/srv/Books"}));
    }
}

TEST(ShortcutTable, EqualPathGoesBeforeItsEquals)
{
    ShortcutTable table(vantroo::testing::CompareIgnoringCase);
    table.Add("/b", Tag(1));
    table.Add("/data", Tag(2));
    table.Add("/z", Tag(3));
    EXPECT_EQ(table.Add("/DATA", Tag(4)), 1);
    EXPECT_EQ(table.Add("/Data", Tag(5)), 1);
    ASSERT_EQ(table.Count(), 5);
    EXPECT_EQ(table[1].HotKey, Tag(5));
    EXPECT_EQ(table[2].HotKey, Tag(4));
    EXPECT_EQ(table[3].HotKey, Tag(2));  // the existing entry moved down one row
}

TEST(ShortcutTable, DeleteClosesTheGapAndRejectsBadPositions)
{
    ShortcutTable table(vantroo::testing::CompareIgnoringCase);
    table.Add("/a", nullptr);
    table.Add("/b", nullptr);
    table.Add("/c", nullptr);
    table.Delete(1);
    EXPECT_EQ(Paths(table), (std::vector<std::string>{"/a", "/c"}));
    EXPECT_THROW(table.Delete(2), std::out_of_range);
    EXPECT_THROW(table.Delete(-1), std::out_of_range);
}

TEST(ShortcutTable, AddAllGivesTheOrderOfAddingOneByOne)
{
    const std::vector<std::string> paths = {"/b", "/A", "/a", "/c", "/B", "/a", "/0"};
    ShortcutTable oneByOne(vantroo::testing::CompareIgnoringCase);
    ShortcutTable atOnce(vantroo::testing::CompareIgnoringCase);
    oneByOne.Add("/a", Tag(100));
    atOnce.Add("/a", Tag(100));
    std::vector<ShortcutTable::Entry> entries;
    for (int i = 0; i < int(paths.size()); ++i) {
        oneByOne.Add(paths[std::size_t(i)], Tag(i + 1));
        entries.push_back({paths[std::size_t(i)], Tag(i + 1)});
    }
    atOnce.AddAll(entries);
    ASSERT_EQ(atOnce.Count(), oneByOne.Count());
    for (int i = 0; i < oneByOne.Count(); ++i) {
        EXPECT_EQ(atOnce[i].Path, oneByOne[i].Path) << i;
        EXPECT_EQ(atOnce[i].HotKey, oneByOne[i].HotKey) << i;
    }
}
