#include <algorithm>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include "MainWindowRig.h"
#include "ui/qt/TrayIcon.h"

using namespace vantroo;
using vantroo::testing::MainWindowRig;
using vantroo::testing::SettingsWith;

namespace {

constexpr int kCtrlAltD = 0xC044;

// The menu as the user sees it after it has opened: "-" for a separator.
QStringList VisibleItems(MainWindowRig& rig)
{
    Q_EMIT rig.Form.TrayMenu()->aboutToShow();
    QStringList items;
    for (QAction* action : rig.Form.TrayMenu()->actions())
        if (action->isVisible())
            items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

const QStringList kFixedItems = {"Configure Shortcuts", "Configure Options", "About Vantroo", "-", "Help",
                                 "Exit Vantroo"};

QAction* Item(MainWindowRig& rig, const QString& text)
{
    for (QAction* action : rig.Form.TrayMenu()->actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

}  // namespace

TEST(TrayMenu, FolderItemTextShowsPathAndKeyLiterally)
{
    // Qt's own menu takes "&&" for "&"; the D-Bus menu takes "__" for "_", and
    // Qt makes the first "&" of an exported label its access-key marker.
    struct TCase {
        TrayMenuItem Item;
        QString Widget;
        QString DBusMenu;
    };
    const TCase cases[] = {
        {{kTrayFirstFolder, "/home/Docs", "Ctrl+Alt+D", ""}, "/home/Docs\tCtrl+Alt+D", "/home/Docs\tCtrl+Alt+D"},
        {{kTrayFirstFolder, "/srv/R&D", "", ""}, "/srv/R&&D", "&/srv/R&D"},
        {{kTrayFirstFolder, "/a&&b", "Ctrl+Alt+D", ""}, "/a&&&&b\tCtrl+Alt+D", "&/a&&b\tCtrl+Alt+D"},
        {{kTrayFirstFolder, "/x", "Shift+Ctrl+&", ""}, "/x\tShift+Ctrl+&&", "&/x\tShift+Ctrl+&"},
        {{kTrayFirstFolder, "/my_docs", "Ctrl+Alt+D", ""}, "/my_docs\tCtrl+Alt+D", "/my__docs\tCtrl+Alt+D"},
        {{kTrayFirstFolder, "_a&_b", "", ""}, "_a&&_b", "&_a&__b"},
        {{kTrayFirstFolder, "/u_v&w", "", ""}, "/u_v&&w", "/u&_v&w"},
        {{kTrayFirstFolder, "/r&s_t", "", ""}, "/r&&s_t", "&/r&s__t"},
        // A tab in a folder name must not open the key column early.
        {{kTrayFirstFolder, "/odd\tname", "", ""}, "/odd name", "/odd name"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TrayFolderItemText(c.Item, TrayMenuForm::Widget), c.Widget) << c.Item.Caption;
        EXPECT_EQ(TrayFolderItemText(c.Item, TrayMenuForm::DBusMenu), c.DBusMenu) << c.Item.Caption;
    }
}

TEST(TrayMenu, RebuildKeepsItemsThatSayTheSame)
{
    QMenu menu;
    QAction* top = menu.addSeparator();
    std::vector<unsigned> chosen;
    const auto choose = [&chosen](unsigned id) { chosen.push_back(id); };
    std::vector<TrayMenuItem> items = {{kTrayFirstFolder, "/a", "Ctrl+Alt+D", ""}, {kTrayFirstFolder + 1, "/b", "", ""}};
    RebuildTrayFolderItems(menu, top, items, choose);
    const QList<QAction*> first = menu.actions();
    ASSERT_EQ(first.size(), 3);

    RebuildTrayFolderItems(menu, top, items, choose);
    EXPECT_EQ(menu.actions(), first);

    // Another key makes new items; so does another path, and another id.
    items[0].KeyText = "Ctrl+Alt+E";
    items[1].Caption = "/b c";
    RebuildTrayFolderItems(menu, top, items, choose);
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_NE(menu.actions()[0], first[0]);
    EXPECT_NE(menu.actions()[1], first[1]);
    EXPECT_EQ(menu.actions()[0]->text(), "/a\tCtrl+Alt+E");
    EXPECT_EQ(menu.actions()[1]->text(), "/b c");
    const QList<QAction*> second = menu.actions();
    items[1].Id = kTrayFirstFolder + 7;
    RebuildTrayFolderItems(menu, top, items, choose);
    EXPECT_NE(menu.actions()[1], second[1]);
    menu.actions()[1]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen, std::vector<unsigned>{kTrayFirstFolder + 7});

    RebuildTrayFolderItems(menu, top, {}, choose);
    EXPECT_EQ(menu.actions(), QList<QAction*>{top});
    EXPECT_FALSE(top->isVisible());
}

TEST(TrayMenu, EmptyTableShowsOnlyTheFixedItems)
{
    MainWindowRig rig;
    EXPECT_EQ(VisibleItems(rig), kFixedItems);
    EXPECT_EQ(rig.Form.TrayIcon()->toolTip(), "Orbelle Vantroo");
    EXPECT_FALSE(rig.Form.TrayIcon()->icon().isNull());
    EXPECT_EQ(rig.Form.TrayIcon()->contextMenu(), rig.Form.TrayMenu());
}

TEST(TrayMenu, FolderItemsStandAboveTheSeparatorInTableOrder)
{
    MainWindowRig rig(SettingsWith({{"/srv/R&D", 0}, {"/home/docs", kCtrlAltD}}));
    const QStringList full = QStringList{"/home/docs\tCtrl+Alt+D", "/srv/R&&D", "-"} + kFixedItems;
    EXPECT_EQ(VisibleItems(rig), full);
    // Opening again replaces the folder items, it does not add to them.
    EXPECT_EQ(VisibleItems(rig), full);

    // Emptied: the separator goes again.
    rig.Form.CreateControls();
    for (int i = 0; i < 2; ++i) {
        rig.Form.SetSelectedIndex(0);
        rig.Controller.DeleteSelected();
    }
    EXPECT_EQ(VisibleItems(rig), kFixedItems);
    EXPECT_EQ(rig.Form.TrayMenu()->actions().first()->objectName(), "FixedItemsSeparator");
}

// Qt's own menu gets its folder items as it opens, not at every change.
TEST(TrayMenu, WidgetMenuIsFilledAsItOpens)
{
    MainWindowRig rig(SettingsWith({{"/b", 0}, {"/a", kCtrlAltD}}));
    rig.Controller.ShowAtStart(false);
    ASSERT_EQ(TrayMenuFormOf(*rig.Form.TrayMenu()), TrayMenuForm::Widget);
    EXPECT_EQ(rig.Form.TrayMenu()->actions().first()->objectName(), "FixedItemsSeparator");
    const QStringList two = QStringList{"/a\tCtrl+Alt+D", "/b", "-"} + kFixedItems;
    EXPECT_EQ(VisibleItems(rig), two);
    // A change after an opening shows at the next one.
    ASSERT_TRUE(rig.Controller.AddShortcut("/0", 0));
    rig.Controller.RefreshShortcutList();
    EXPECT_EQ(VisibleItems(rig), QStringList{"/0"} + two);
}

TEST(TrayMenu, FolderItemOpensItsExactPath)
{
    MainWindowRig rig(SettingsWith({{"/srv/R&D", kCtrlAltD}, {"/gone", 0}}));
    rig.Shell.Folders = {"/srv/R&D"};
    VisibleItems(rig);
    Item(rig, "/srv/R&&D\tCtrl+Alt+D")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.Shell.Explored, std::vector<std::string>{"/srv/R&D"});

    // A folder that is gone is still listed; choosing it tells the user.
    Item(rig, "/gone")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.Messages.Shown.size(), 1u);
    EXPECT_NE(rig.Messages.Shown[0].find("/gone"), std::string::npos);
}

TEST(TrayMenu, PageItemsShowTheWindowOnTheirPage)
{
    const std::pair<const char*, MainPage> items[] = {
        {"Configure Shortcuts", MainPage::Shortcuts},
        {"Configure Options", MainPage::Options},
        {"About Vantroo", MainPage::About},
    };
    MainWindowRig rig;
    for (const auto& [text, page] : items) {
        SCOPED_TRACE(text);
        rig.Form.hide();
        rig.Form.SetActivePage(page == MainPage::Shortcuts ? MainPage::Options : MainPage::Shortcuts);
        VisibleItems(rig);
        Item(rig, text)->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(rig.Form.isVisible());
        EXPECT_EQ(rig.Form.ActivePage(), page);
    }
    // A left click on the icon shows the window on the page it had.
    rig.Form.hide();
    rig.Form.SetActivePage(MainPage::Options);
    rig.Form.ShowFromTray();
    EXPECT_TRUE(rig.Form.isVisible());
    EXPECT_EQ(rig.Form.ActivePage(), MainPage::Options);
}

TEST(TrayMenu, ExitItemEndsWithoutTheQuestion)
{
    MainWindowRig rig(SettingsWith({{"/a", kCtrlAltD}}, "ConfirmExit=1\n"));
    QSignalSpy closed(&rig.Form, &MainWindow::Closed);
    VisibleItems(rig);
    Item(rig, "Exit Vantroo")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.Messages.Shown.empty());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(rig.Storage.Writes, 1);
    EXPECT_FALSE(rig.Registrar.Held(kModControl | kModAlt, 'D'));
}

TEST(TrayMenu, HelpItemAndHelpButtonOpenTheHelpPage)
{
    // A help page beside the test binary, as the build puts one beside Vantroo.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/help");
    const QString page = folder + QStringLiteral("/help_index.html");
    const bool made = !QFile::exists(page);
    if (made) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    MainWindowRig rig;
    rig.Find<QPushButton>("HelpButton")->click();
    VisibleItems(rig);
    Item(rig, "Help")->trigger();
    QCoreApplication::processEvents();
    const std::string expected = QFile::encodeName(page).toStdString();
    EXPECT_EQ(rig.Shell.Documents, std::vector<std::string>(2, expected));
    if (made)
        QFile::remove(page);
}

// Qt leaves popups out of the application's accessible children; the tray
// menu is one of them while it is open, and only then.
TEST(TrayMenu, IsOneOfTheApplicationsAccessibleObjectsWhileOpen)
{
    MainWindowRig rig;
    QMenu* menu = rig.Form.TrayMenu();
    auto children = [] {
        std::vector<QObject*> objects;
        QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
        for (int i = 0; application && i < application->childCount(); ++i)
            objects.push_back(application->child(i) ? application->child(i)->object() : nullptr);
        return objects;
    };
    const std::vector<QObject*> before = children();
    EXPECT_EQ(std::count(before.begin(), before.end(), menu), 0);

    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    const std::vector<QObject*> open = children();
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(open.back(), menu);
    EXPECT_EQ(std::count(open.begin(), open.end(), menu), 1);
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface* published = application->child(int(open.size()) - 1);
    EXPECT_EQ(application->indexOfChild(published), int(open.size()) - 1);
    EXPECT_EQ(published->text(QAccessible::Name), "Orbelle Vantroo");

    menu->hide();
    const std::vector<QObject*> closed = children();
    EXPECT_EQ(std::count(closed.begin(), closed.end(), menu), 0);
}
