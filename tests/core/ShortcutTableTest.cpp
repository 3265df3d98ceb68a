#include <algorithm>

#include <gtest/gtest.h>

#include "Fakes.h"
#include "core/ShortcutTable.h"

using namespace vantroo;

namespace {

std::vector<std::string> Paths(const ShortcutTable& table)
{
    std::vector<std::string> paths;
    for (int i = 0; i < table.Count(); ++i)
        paths.push_back(table.Path(i));
    return paths;
}

// A shortcut whose key code serves as its tag.
std::unique_ptr<FolderShortcut> Entry(const std::string& path, ShortcutCode tag = 0)
{
    return std::make_unique<FolderShortcut>(path, tag);
}

struct TableRig {
    ShortcutTable Table{vantroo::testing::CompareIgnoringCase};
    int Add(const std::string& path, ShortcutCode tag = 0) { return Table.Add(Entry(path, tag)); }
};

}  // namespace

TEST(ShortcutTable, SortsWithTheInjectedOrderInEitherInsertionOrder)
{
    for (bool booksFirst : {false, true}) {
        TableRig rig;
        if (booksFirst)
            rig.Add("/srv/Books");
        rig.Add("/srv/apps");
        if (!booksFirst)
            rig.Add("/srv/Books");
        rig.Add("/a");
        EXPECT_EQ(Paths(rig.Table), (std::vector<std::string>{"/a", "/srv/apps", "/srv/Books"}));
    }
}

TEST(ShortcutTable, EqualPathGoesBeforeItsEquals)
{
    TableRig rig;
    rig.Add("/b", 1);
    rig.Add("/data", 2);
    rig.Add("/z", 3);
    EXPECT_EQ(rig.Add("/DATA", 4), 1);
    EXPECT_EQ(rig.Add("/Data", 5), 1);
    ASSERT_EQ(rig.Table.Count(), 5);
    EXPECT_EQ(rig.Table[1].Key(), 5);
    EXPECT_EQ(rig.Table[2].Key(), 4);
    EXPECT_EQ(rig.Table[3].Key(), 2);  // the existing entry moved down one row
}

TEST(ShortcutTable, DeleteClosesTheGapAndRejectsBadPositions)
{
    TableRig rig;
    rig.Add("/a");
    rig.Add("/b", ShortcutCode(kCodeCtrl | kCodeAlt | 'B'));
    rig.Add("/c");
    rig.Table.Delete(1);
    EXPECT_EQ(Paths(rig.Table), (std::vector<std::string>{"/a", "/c"}));
    EXPECT_THROW(rig.Table.Delete(2), std::out_of_range);
    EXPECT_THROW(rig.Table.Delete(-1), std::out_of_range);
}

TEST(ShortcutTable, TakeHandsTheBindingBackAndIndexOfForgetsIt)
{
    TableRig rig;
    rig.Add("/a", 1);
    rig.Add("/b", 2);
    const FolderShortcut* second = &rig.Table[1];
    EXPECT_EQ(rig.Table.IndexOf(second), 1);
    auto taken = rig.Table.Take(1);
    EXPECT_EQ(taken.get(), second);
    EXPECT_EQ(rig.Table.IndexOf(second), -1);
    EXPECT_EQ(Paths(rig.Table), std::vector<std::string>{"/a"});
}

// Loading: among equal paths the entries keep the order they come in (the
// file's), ahead of equals already in the table, so a load and a save never
// reorder shortcuts that share a folder.
std::vector<int> ExpectedAddAllOrder(const std::vector<std::pair<std::string, int>>& existing,
                                     const std::vector<std::pair<std::string, int>>& added)
{
    std::vector<std::pair<std::string, int>> all = added;
    all.insert(all.end(), existing.begin(), existing.end());
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return vantroo::testing::CompareIgnoringCase(a.first, b.first) < 0;
    });
    std::vector<int> tags;
    for (const auto& entry : all)
        tags.push_back(entry.second);
    return tags;
}

TEST(ShortcutTable, AddAllKeepsTheOrderOfEqualsAsTheyCome)
{
    const struct {
        std::vector<std::pair<std::string, int>> existing, added;
    } cases[] = {
        {{}, {{"/b", 1}, {"/a", 2}, {"/a", 3}, {"/A", 4}}},
        {{{"/a", 100}}, {{"/b", 1}, {"/A", 2}, {"/a", 3}, {"/c", 4}, {"/B", 5}, {"/a", 6}, {"/0", 7}}},
    };
    for (const auto& c : cases) {
        TableRig rig;
        for (const auto& [path, tag] : c.existing)
            rig.Add(path, ShortcutCode(tag));
        std::vector<std::unique_ptr<FolderShortcut>> entries;
        for (const auto& [path, tag] : c.added)
            entries.push_back(Entry(path, ShortcutCode(tag)));
        rig.Table.AddAll(std::move(entries));
        std::vector<int> tags;
        for (int i = 0; i < rig.Table.Count(); ++i)
            tags.push_back(rig.Table[i].Key());
        EXPECT_EQ(tags, ExpectedAddAllOrder(c.existing, c.added));
    }
}

// Many equal paths (a damaged file loads thousands of root folders) in
// every capitalisation, added at once to a table that already holds some.
TEST(ShortcutTable, AddAllKeepsTheOrderAmongManyEquals)
{
    const std::vector<std::string> spellings = {"/", "/srv", "/SRV", "/Srv", "/a", "/A", "/b"};
    TableRig rig;
    std::vector<std::pair<std::string, int>> existing, added;
    for (const char* path : {"/srv", "/", "/a"}) {
        rig.Add(path, 0);
        existing.emplace_back(path, 0);
    }
    std::vector<std::unique_ptr<FolderShortcut>> entries;
    unsigned seed = 12345;
    for (int i = 1; i <= 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::string& path = spellings[(seed >> 16) % spellings.size()];
        entries.push_back(Entry(path, ShortcutCode(i)));
        added.emplace_back(path, i);
    }
    rig.Table.AddAll(std::move(entries));
    std::vector<int> tags;
    for (int i = 0; i < rig.Table.Count(); ++i)
        tags.push_back(rig.Table[i].Key());
    EXPECT_EQ(tags, ExpectedAddAllOrder(existing, added));
}
