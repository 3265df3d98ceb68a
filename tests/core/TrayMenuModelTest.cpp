#include <gtest/gtest.h>

#include "Fakes.h"

using namespace vantroo;
using namespace vantroo::testing;

namespace {

constexpr ShortcutCode kCtrlAltD = kCodeCtrl | kCodeAlt | 'D';

// The menu as a line per item: "-" for a separator, else id, caption and key text.
std::vector<std::string> Lines(const std::vector<TrayMenuItem>& items)
{
    std::vector<std::string> lines;
    for (const TrayMenuItem& item : items)
        lines.push_back(item.IsSeparator() ? "-"
                                           : std::to_string(item.Id) + " " + item.Caption +
                                                 (item.KeyText.empty() ? "" : " [" + item.KeyText + "]"));
    return lines;
}

std::vector<std::string> FixedAfter(std::vector<std::string> folders)
{
    for (const char* fixed : {"1 Configure Shortcuts", "2 Configure Options", "3 About Vantroo", "-", "4 Help",
                              "5 Exit Vantroo"})
        folders.push_back(fixed);
    return folders;
}

}  // namespace

TEST(TrayMenuModel, FoldersInTableOrderAboveTheFixedItems)
{
    const struct {
        const char* Settings;
        std::vector<std::string> Lines;
    } cases[] = {
        {"", FixedAfter({})},
        // Sorted as the table is; a path keeps its "&"; no key, no key text.
        {"Count=2\n0Path=/srv/R&D\n0ShortCut=0\n1Path=/home/docs\n1ShortCut=49220\n",
         FixedAfter({"100 /home/docs [Ctrl+Alt+D]", "101 /srv/R&D", "-"})},
        // Two shortcuts with the same path give two items alike.
        {"Count=2\n0Path=/a\n0ShortCut=0\n1Path=/a\n1ShortCut=0\n", FixedAfter({"100 /a", "101 /a", "-"})},
    };
    for (const auto& c : cases) {
        ControllerRig rig;
        rig.Storage.Files[ControllerRig::kPath] = std::string("[Shortcuts]\n") + c.Settings;
        rig.Controller.Start();
        SCOPED_TRACE(c.Settings);
        EXPECT_EQ(Lines(rig.Controller.TrayMenuAboutToShow()), c.Lines);
        // Opened again: the same items, not twice as many.
        EXPECT_EQ(Lines(rig.Controller.TrayMenuAboutToShow()), c.Lines);
    }
}

TEST(TrayMenuModel, FixedItemsHaveTheirNames)
{
    std::vector<std::string> names;
    for (const TrayMenuItem& item : TrayMenuItems({{"/a", kCtrlAltD, "Ctrl+Alt+D"}}))
        names.push_back(item.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"", "FixedItemsSeparator", "ShowShortcutsItem", "ShowOptionsItem",
                                               "AboutItem", "HelpSeparator", "HelpItem", "ExitItem"}));
}

TEST(TrayMenuModel, AChosenItemRunsItsCommand)
{
    const struct {
        unsigned Id;
        std::vector<std::string> Calls;
        std::optional<MainPage> Page;
        int Documents;
        int Ends;
    } cases[] = {
        {kTrayShowShortcuts, {"show"}, MainPage::Shortcuts, 0, 0},
        {kTrayShowOptions, {"show"}, MainPage::Options, 0, 0},
        {kTrayShowAbout, {"show"}, MainPage::About, 0, 0},
        {kTrayHelp, {}, std::nullopt, 1, 0},
        // Without the question, whatever the option says.
        {kTrayExit, {"end"}, std::nullopt, 0, 1},
        {kTraySeparator, {}, std::nullopt, 0, 0},
        {99, {}, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        ControllerRig rig;
        rig.Storage.Files[ControllerRig::kPath] = "[Options]\nConfirmExit=1\n";
        rig.Controller.Start();
        rig.Form.Page = MainPage::Options == c.Page ? MainPage::About : MainPage::Options;
        const MainPage before = rig.Form.Page;
        rig.Controller.TrayMenuAboutToShow();
        rig.Controller.TrayItemChosen(c.Id);
        SCOPED_TRACE(c.Id);
        EXPECT_EQ(rig.Form.Calls, c.Calls);
        EXPECT_EQ(rig.Form.Page, c.Page.value_or(before));
        EXPECT_EQ(int(rig.Shell.Documents.size()), c.Documents);
        EXPECT_EQ(rig.Form.Ends, c.Ends);
        EXPECT_TRUE(rig.Messages.Shown.empty());
    }
}

TEST(TrayMenuModel, AFolderItemOpensThePathItShowedWhenTheMenuOpened)
{
    ControllerRig rig;
    rig.Storage.Files[ControllerRig::kPath] = "[Shortcuts]\nCount=2\n0Path=/b\n0ShortCut=0\n1Path=/c\n1ShortCut=0\n";
    rig.Controller.Start();
    rig.Shell.EveryPathIsAFolder = true;
    rig.Controller.TrayMenuAboutToShow();
    // The table changes while the menu is open: its items do not.
    ASSERT_TRUE(rig.Controller.AddShortcut("/a", 0));
    rig.Controller.TrayItemChosen(kTrayFirstFolder + 1);
    rig.Controller.TrayItemChosen(kTrayFirstFolder + 2);  // no such item in that menu
    EXPECT_EQ(rig.Shell.Explored, std::vector<std::string>{"/c"});
    // The next opening shows the table as it is.
    rig.Controller.TrayMenuAboutToShow();
    rig.Controller.TrayItemChosen(kTrayFirstFolder + 2);
    EXPECT_EQ(rig.Shell.Explored, (std::vector<std::string>{"/c", "/c"}));
    rig.Controller.TrayItemChosen(kTrayFirstFolder);
    EXPECT_EQ(rig.Shell.Explored.back(), "/a");

    // A folder that is gone is still listed; choosing it tells the user.
    rig.Shell.EveryPathIsAFolder = false;
    rig.Controller.TrayItemChosen(kTrayFirstFolder + 1);
    ASSERT_EQ(rig.Messages.Shown.size(), 1u);
    EXPECT_NE(rig.Messages.Shown[0].find("\"/b\""), std::string::npos);
}
