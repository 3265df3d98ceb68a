#include <gtest/gtest.h>

#include "Fakes.h"
#include "core/ShortcutTable.h"

using namespace vantroo;
using vantroo::testing::FakeRegistrar;

namespace {

std::vector<std::string> Paths(const ShortcutTable& table)
{
    std::vector<std::string> paths;
    for (int i = 0; i < table.Count(); ++i)
        paths.push_back(table.Path(i));
    return paths;
}

// A disabled binding whose key code serves as its tag.
std::unique_ptr<FolderHotKey> Binding(FakeRegistrar& registrar, const std::string& path, ShortcutCode tag = 0)
{
    auto binding = std::make_unique<FolderHotKey>(registrar);
    binding->SetEnabled(false);
    binding->SetData(path);
    binding->SetKey(tag);
    return binding;
}

struct TableRig {
    FakeRegistrar Registrar;
    ShortcutTable Table{vantroo::testing::CompareIgnoringCase};
    int Add(const std::string& path, ShortcutCode tag = 0) { return Table.Add(Binding(Registrar, path, tag)); }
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

TEST(ShortcutTable, DeleteClosesTheGapFreesTheBindingAndRejectsBadPositions)
{
    TableRig rig;
    rig.Add("/a");
    rig.Table.Add([&] {
        auto bound = std::make_unique<FolderHotKey>(rig.Registrar);
        bound->SetData("/b");
        bound->SetKey(ShortcutCode(kCodeCtrl | kCodeAlt | 'B'));
        return bound;
    }());
    rig.Add("/c");
    ASSERT_TRUE(rig.Registrar.Held(kModControl | kModAlt, 'B'));
    rig.Table.Delete(1);
    EXPECT_EQ(Paths(rig.Table), (std::vector<std::string>{"/a", "/c"}));
    EXPECT_FALSE(rig.Registrar.Held(kModControl | kModAlt, 'B'));  // its key is free again
    EXPECT_THROW(rig.Table.Delete(2), std::out_of_range);
    EXPECT_THROW(rig.Table.Delete(-1), std::out_of_range);
}

TEST(ShortcutTable, TakeHandsTheBindingBackAndIndexOfForgetsIt)
{
    TableRig rig;
    rig.Add("/a", 1);
    rig.Add("/b", 2);
    const FolderHotKey* second = &rig.Table[1];
    EXPECT_EQ(rig.Table.IndexOf(second), 1);
    auto taken = rig.Table.Take(1);
    EXPECT_EQ(taken.get(), second);
    EXPECT_EQ(rig.Table.IndexOf(second), -1);
    EXPECT_EQ(Paths(rig.Table), std::vector<std::string>{"/a"});
}

// Loading: shortcuts that share a folder stand in the file's order, so a
// load and a save never turn them round (and --remove FOLDER takes the same
// one each time); they go ahead of equal entries already there, as a New does.
TEST(ShortcutTable, AddAllKeepsTheGivenOrderAmongEqualsAheadOfThoseThere)
{
    TableRig rig;
    rig.Add("/a", 100);
    rig.Add("/b", 101);
    std::vector<std::unique_ptr<FolderHotKey>> bindings;
    const std::pair<const char*, ShortcutCode> given[] = {{"/b", 1}, {"/A", 2}, {"/c", 3}, {"/a", 4}, {"/B", 5}};
    for (const auto& [path, tag] : given)
        bindings.push_back(Binding(rig.Registrar, path, tag));
    rig.Table.AddAll(std::move(bindings));
    std::vector<ShortcutCode> tags;
    for (int i = 0; i < rig.Table.Count(); ++i)
        tags.push_back(rig.Table[i].Key());
    EXPECT_EQ(tags, (std::vector<ShortcutCode>{2, 4, 100, 1, 5, 101, 3}));
    // A New still goes before its equals.
    EXPECT_EQ(rig.Add("/a", 6), 0);
}
