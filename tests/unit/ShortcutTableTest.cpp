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

TEST(ShortcutTable, AddAllGivesTheOrderOfAddingOneByOne)
{
    const std::vector<std::string> paths = {"/b", "/A", "/a", "/c", "/B", "/a", "/0"};
    TableRig oneByOne;
    TableRig atOnce;
    oneByOne.Add("/a", 100);
    atOnce.Add("/a", 100);
    std::vector<std::unique_ptr<FolderHotKey>> bindings;
    for (int i = 0; i < int(paths.size()); ++i) {
        oneByOne.Add(paths[std::size_t(i)], ShortcutCode(i + 1));
        bindings.push_back(Binding(atOnce.Registrar, paths[std::size_t(i)], ShortcutCode(i + 1)));
    }
    atOnce.Table.AddAll(std::move(bindings));
    ASSERT_EQ(atOnce.Table.Count(), oneByOne.Table.Count());
    for (int i = 0; i < oneByOne.Table.Count(); ++i) {
        EXPECT_EQ(atOnce.Table.Path(i), oneByOne.Table.Path(i)) << i;
        EXPECT_EQ(atOnce.Table[i].Key(), oneByOne.Table[i].Key()) << i;
    }
}

// Many equal paths (a damaged file loads thousands of root folders) in
// every capitalisation, added at once to a table that already holds some:
// each tag must stand where adding one by one puts it.
TEST(ShortcutTable, AddAllKeepsTheOneByOneOrderAmongManyEquals)
{
    const std::vector<std::string> spellings = {"/", "/srv", "/SRV", "/Srv", "/a", "/A", "/b"};
    TableRig oneByOne;
    TableRig atOnce;
    for (const char* path : {"/srv", "/", "/a"}) {
        oneByOne.Add(path, 0);
        atOnce.Add(path, 0);
    }
    std::vector<std::unique_ptr<FolderHotKey>> bindings;
    unsigned seed = 12345;
    for (int i = 1; i <= 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::string& path = spellings[(seed >> 16) % spellings.size()];
        oneByOne.Add(path, ShortcutCode(i));
        bindings.push_back(Binding(atOnce.Registrar, path, ShortcutCode(i)));
    }
    atOnce.Table.AddAll(std::move(bindings));
    ASSERT_EQ(atOnce.Table.Count(), oneByOne.Table.Count());
    for (int i = 0; i < oneByOne.Table.Count(); ++i) {
        ASSERT_EQ(atOnce.Table[i].Key(), oneByOne.Table[i].Key()) << "position " << i;
        ASSERT_EQ(atOnce.Table.Path(i), oneByOne.Table.Path(i)) << "position " << i;
    }
}
