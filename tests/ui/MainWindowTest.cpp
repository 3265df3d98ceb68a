#include <algorithm>
#include <cstdlib>
#include <deque>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "MainWindowRig.h"
#include "ui/qt/ShortcutDialog.h"
#include "ui/qt/QtMessageUi.h"
#include "ui/qt/TabbedListBox.h"

using namespace vantroo;
using vantroo::testing::MainWindowRig;
using vantroo::testing::SettingsWith;

namespace {

constexpr int kCtrlAltD = 0xC044;
constexpr int kShiftCtrlC = 0x6043;

QString Caption(QWidget* widget)
{
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text = button->text();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        text = label->text();
    // A check box may break its caption into lines to fit the desktop's font.
    if (qobject_cast<QCheckBox*>(widget))
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The first column from x = from rightwards with dark pixels in the given band.
int FirstInkColumn(const QImage& image, int top, int bottom, int from = 0, int darkerThan = 128)
{
    for (int x = from; x < image.width(); ++x)
        for (int y = top; y <= bottom; ++y)
            if (qGray(image.pixel(x, y)) < darkerThan)
                return x;
    return -1;
}

}  // namespace

TEST(MainWindow, FrameAndPagesAsDesigned)
{
    MainWindowRig rig;
    MainWindow& form = rig.Form;
    EXPECT_EQ(form.windowTitle(), "Orbelle Vantroo");
    EXPECT_EQ(form.size(), QSize(457, 277));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());

    auto* pages = rig.Find<QTabWidget>("Pages");
    ASSERT_EQ(pages->count(), 3);
    const char* const sheets[] = {"ShortcutsPage", "OptionsPage", "AboutPage"};
    const char* const titles[] = {"Folder Shortcuts", "Options", "About"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), sheets[i]);
        EXPECT_EQ(pages->tabText(i), titles[i]);
    }
    EXPECT_EQ(pages->currentIndex(), int(MainPage::About));

    for (QPushButton* button : form.findChildren<QPushButton*>())
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->objectName().toStdString();
    EXPECT_TRUE(rig.Find<QLabel>("StatusLabel")->font().bold());
    EXPECT_TRUE(rig.Find<QLabel>("StatusLabel")->wordWrap());
    EXPECT_TRUE(rig.Find<QPushButton>("TrayButton")->font().bold());
    const QFont title = rig.Find<QLabel>("TitleLabel")->font();
    EXPECT_TRUE(title.bold() && title.italic());
    EXPECT_EQ(title.pixelSize(), 27);
}

TEST(MainWindow, ControlsAtTheirPlacesWithTheirCaptions)
{
    struct TPlaced {
        const char* Name;
        QRect Geometry;  // width or height 0: grows with its text and the desktop's font
        const char* Caption;
    };
    const TPlaced controls[] = {
        {"Pages", {3, 6, 451, 233}, nullptr},
        {"StatusLabel", {56, 243, 177, 33}, "Currently, there are no folder shortcuts defined."},
        {"HelpButton", {245, 249, 65, 25}, "Help"},
        {"ExitButton", {317, 249, 65, 25}, "Exit"},
        {"TrayButton", {389, 249, 65, 25}, "Tray"},
        {"NewButton", {6, 6, 81, 25}, "New Shortcut"},
        {"EditButton", {93, 6, 81, 25}, "Edit Selected"},
        {"DeleteButton", {181, 6, 91, 25}, "Delete Selected"},
        {"ShortcutList", {6, 38, 432, 161}, nullptr},
        {"WarnWeakKeyBox", {8, 16, 433, 0}, "Warn when selected shortcut key combination is \"weak.\""},
        {"ConfirmExitBox", {8, 40, 425, 0}, "Confirm on exit button click."},
        // The Linux desktop's words: a file manager, and a session one logs in to.
        {"DoubleClickEditsBox", {8, 64, 425, 0},
         "Double-click on folder in Folder Shortcuts edits shortcut instead of opening the file manager."},
        {"SwitchFileDialogsBox", {8, 104, 425, 0}, "In Open and Save dialogs, go to the folder there"},
        {"RunAtStartupBox", {8, 176, 425, 0}, "Run Vantroo automatically when you log in."},
        {"TitleLabel", {8, 8, 425, 32}, "Orbelle Vantroo"},
        {"VersionLabel", {8, 46, 0, 0}, "Version 1.3"},
        {"WebSiteLink", {8, 128, 0, 0}, "https://www.example.com/vantroo"},
        {"EmailLink", {8, 147, 0, 0}, "Email: vantroo@example.com"},
        {"CopyrightLabel", {185, 176, 255, 26}, nullptr},
        {"FreewareLabel", {8, 73, 321, 39}, nullptr},
    };
    MainWindowRig rig;
    for (const TPlaced& placed : controls) {
        SCOPED_TRACE(placed.Name);
        QWidget* widget = rig.Find<QWidget>(placed.Name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->pos(), placed.Geometry.topLeft());
        if (placed.Geometry.width() > 0) {
            EXPECT_EQ(widget->width(), placed.Geometry.width());
        }
        if (placed.Geometry.height() > 0) {
            EXPECT_EQ(widget->height(), placed.Geometry.height());
        }
        if (placed.Caption) {
            EXPECT_EQ(Caption(widget), QString::fromUtf8(placed.Caption));
        }
    }
    EXPECT_TRUE(Caption(rig.Find<QLabel>("CopyrightLabel")).startsWith(QString::fromUtf8("Copyright © 2026 Orbelle Software\n")));
    EXPECT_TRUE(rig.Find<QLabel>("CopyrightLabel")->alignment() & Qt::AlignRight);
    EXPECT_EQ(Caption(rig.Find<QLabel>("FreewareLabel")).count(QLatin1Char('\n')), 2);
}

TEST(MainWindow, TabOrderFollowsTheDesign)
{
    MainWindowRig rig;
    const char* const order[] = {"Pages",        "DeleteButton",       "NewButton",
                                 "EditButton",          "ShortcutList",   "WarnWeakKeyBox",
                                 "ConfirmExitBox", "DoubleClickEditsBox", "SwitchFileDialogsBox", "RunAtStartupBox",
                                 "WebSiteLink",    "EmailLink",           "HelpButton",
                                 "ExitButton",     "TrayButton"};
    QStringList chain;
    QWidget* widget = rig.Find<QWidget>("Pages");
    do {
        if (!widget->objectName().isEmpty())
            chain.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != rig.Find<QWidget>("Pages"));
    int previous = -1;
    for (const char* name : order) {
        const int at = int(chain.indexOf(QString::fromLatin1(name)));
        EXPECT_GT(at, previous) << name << " in " << chain.join(QLatin1Char(' ')).toStdString();
        previous = at;
    }
}

// The desktop's font is wider than the one the layout was drawn for.
TEST(MainWindow, NoCaptionIsCut)
{
    MainWindowRig rig;
    rig.Form.CreateControls();
    for (QWidget* widget : rig.Form.findChildren<QWidget*>()) {
        SCOPED_TRACE(widget->objectName().toStdString());
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            EXPECT_LE(box->sizeHint().width(), box->width());
            EXPECT_LE(box->sizeHint().height(), box->height());
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 4, button->width());
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            if (label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(label->width()), label->height());
            } else {
                EXPECT_LE(label->sizeHint().width(), label->width());
                // A font's line may be taller than its letters: what counts is that no
                // letter reaches the label's top or bottom edge, where it would be cut.
                const QImage image = label->grab().toImage();
                // Even the faint edge of a letter counts.
                const int faint = qGray(label->palette().color(QPalette::Window).rgb()) - 40;
                EXPECT_EQ(FirstInkColumn(image, 0, 0, 0, faint), -1) << "top";
                EXPECT_EQ(FirstInkColumn(image, image.height() - 1, image.height() - 1, 0, faint), -1) << "bottom";
            }
        }
    }
    // A box grown for its caption must not reach the one below it, nor leave its page.
    const char* const boxes[] = {"WarnWeakKeyBox", "ConfirmExitBox", "DoubleClickEditsBox",
                                 "SwitchFileDialogsBox", "RunAtStartupBox"};
    for (int i = 0; i + 1 < 5; ++i)
        EXPECT_LT(rig.Find<QWidget>(boxes[i])->geometry().bottom(), rig.Find<QWidget>(boxes[i + 1])->y()) << boxes[i];
    rig.Form.show();
    QWidget* last = rig.Find<QWidget>(boxes[3]);
    EXPECT_LE(last->geometry().bottom(), last->parentWidget()->height());
}

TEST(MainWindow, RowsAndStatusFollowTheTable)
{
    MainWindowRig rig;
    auto* list = rig.Find<TabbedListBox>("ShortcutList");
    auto* status = rig.Find<QLabel>("StatusLabel");
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(status->text(), "Currently, there are no folder shortcuts defined.");
    EXPECT_FALSE(status->isHidden());
    EXPECT_FALSE(rig.Find<QPushButton>("EditButton")->isEnabled());
    EXPECT_FALSE(rig.Find<QPushButton>("DeleteButton")->isEnabled());
    EXPECT_TRUE(rig.Find<QPushButton>("NewButton")->isEnabled());

    ASSERT_TRUE(rig.Controller.AddShortcut("/b", 0));
    ASSERT_TRUE(rig.Controller.AddShortcut("/a", kCtrlAltD));
    rig.Controller.RefreshShortcutList();
    EXPECT_EQ(list->Rows(), QStringList({"Ctrl+Alt+D\t/a", "(No HotKey)\t/b"}));
    EXPECT_EQ(status->text(), "");
    EXPECT_FALSE(rig.Find<QPushButton>("EditButton")->isEnabled());
}

TEST(MainWindow, SelectionIsKeptByPositionWithoutRaisingTheHandler)
{
    MainWindowRig rig(SettingsWith({{"/b", 0}, {"/c", 0}, {"/d", 0}, {"/e", 0}}));
    auto* list = rig.Find<TabbedListBox>("ShortcutList");
    auto* edit = rig.Find<QPushButton>("EditButton");
    auto* remove = rig.Find<QPushButton>("DeleteButton");
    QSignalSpy handler(list, &TabbedListBox::UserSelectionChanged);

    // Third row selected, a new shortcut sorted in at the top: still the third row.
    rig.Form.SetSelectedIndex(2);
    ASSERT_TRUE(rig.Controller.AddShortcut("/a", 0));
    rig.Controller.RefreshShortcutList();
    EXPECT_EQ(rig.Form.SelectedIndex(), 2);
    EXPECT_EQ(list->item(2)->text(), "(No HotKey)\t/c");
    EXPECT_TRUE(edit->isEnabled() && remove->isEnabled());

    // The last row deleted: the new last row is selected.
    rig.Form.SetSelectedIndex(4);
    remove->click();
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(rig.Form.SelectedIndex(), 3);
    EXPECT_TRUE(edit->isEnabled() && remove->isEnabled());

    // Nothing selected stays nothing selected.
    rig.Form.SetSelectedIndex(-1);
    rig.Controller.RefreshShortcutList();
    EXPECT_EQ(rig.Form.SelectedIndex(), -1);
    EXPECT_FALSE(edit->isEnabled() || remove->isEnabled());

    EXPECT_EQ(handler.count(), 0);
}

TEST(MainWindow, UserSelectionByKeyboardOrMouseEnablesEditAndDelete)
{
    for (const bool byKeyboard : {true, false}) {
        SCOPED_TRACE(byKeyboard ? "keyboard" : "mouse");
        MainWindowRig rig(SettingsWith({{"/a", 0}, {"/b", 0}}));
        rig.Form.SetActivePage(MainPage::Shortcuts);
        rig.Form.show();
        auto* list = rig.Find<TabbedListBox>("ShortcutList");
        ASSERT_FALSE(rig.Find<QPushButton>("EditButton")->isEnabled());
        if (byKeyboard) {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down);
            EXPECT_EQ(rig.Form.SelectedIndex(), 0);
        } else {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
            EXPECT_EQ(rig.Form.SelectedIndex(), 1);
        }
        EXPECT_TRUE(rig.Find<QPushButton>("EditButton")->isEnabled());
        EXPECT_TRUE(rig.Find<QPushButton>("DeleteButton")->isEnabled());
    }
}

TEST(MainWindow, DoubleClickOpensOrEditsTheRow)
{
    for (const bool edits : {false, true}) {
        SCOPED_TRACE(edits ? "edits" : "opens");
        MainWindowRig rig(SettingsWith({{"/a", 0}, {"/b", 0}}, edits ? "DClickEdits=1\n" : ""));
        rig.Form.SetActivePage(MainPage::Shortcuts);
        rig.Form.show();
        auto* list = rig.Find<TabbedListBox>("ShortcutList");
        const QPoint row = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
        if (edits) {
            EXPECT_TRUE(rig.Shell.Explored.empty());
            EXPECT_EQ(rig.Dialog.Showings, 1);
            EXPECT_EQ(rig.Dialog.FolderText, "/b");
        } else {
            EXPECT_EQ(rig.Shell.Explored, std::vector<std::string>{"/b"});
            EXPECT_EQ(rig.Dialog.Showings, 0);
        }
    }
}

TEST(TabbedListBox, PathStandsAtTheNextTabStop)
{
    TabbedListBox list;
    const QFontMetrics metrics = list.fontMetrics();
    const int stop = list.TabStopWidth();
    ASSERT_EQ(stop, metrics.averageCharWidth() * 17);
    const QString wideKey = QStringLiteral("Shift+Ctrl+Alt+Scroll Lock");
    ASSERT_GT(metrics.horizontalAdvance(wideKey), stop);
    ASSERT_LT(metrics.horizontalAdvance(wideKey), 2 * stop);

    struct TCase {
        QString Row;
        QList<int> Positions;
    };
    const TCase cases[] = {
        {"Ctrl+Alt+D\t/home", {0, stop}},
        {"\t/home", {0, stop}},  // a key without a name: the path at the first stop
        {wideKey + "\t/home", {0, 2 * stop}},
        {"(No HotKey)\t/a\tb", {0, stop, 2 * stop}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TabbedListBox::PiecePositions(c.Row, metrics, stop), c.Positions) << c.Row.toStdString();
}

TEST(TabbedListBox, RowsAreDrawnAtTheirTabStops)
{
    TabbedListBox list;
    list.resize(400, 100);
    const QString wideKey = QStringLiteral("Shift+Ctrl+Alt+Scroll Lock");
    list.SetRows({"\tX", wideKey + "\tX"});
    list.show();
    const QImage image = list.viewport()->grab().toImage();
    const int indent = list.visualItemRect(list.item(0)).left() + TabbedListBox::TextIndent;
    const struct {
        int Row;
        int SkipTo;  // past the key text
        int Expected;
    } rows[] = {
        {0, 0, indent + list.TabStopWidth()},
        {1, indent + list.fontMetrics().horizontalAdvance(wideKey) + 2, indent + 2 * list.TabStopWidth()},
    };
    for (const auto& row : rows) {
        const QRect rect = list.visualItemRect(list.item(row.Row));
        const int x = FirstInkColumn(image, rect.top(), rect.bottom(), row.SkipTo);
        EXPECT_GE(x, row.Expected) << "row " << row.Row;
        EXPECT_LE(x, row.Expected + 2) << "row " << row.Row;
    }
    EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(TabbedListBox, HintOnlyForRowsWiderThanTheList)
{
    TabbedListBox list;
    list.resize(300, 100);
    const QString key = QStringLiteral("Ctrl+Alt+D");
    const QString path = QStringLiteral("/home/user/a/folder/with/a/rather/long/name");
    list.SetRows({key + "\t/a", key + "\t" + path});
    list.show();

    // Fits exactly (tab counted as one character), then one pixel too wide.
    const int oneLine = list.fontMetrics().horizontalAdvance(key + " " + path);
    const auto setViewportWidth = [&list](int width) {
        list.resize(list.width() + width - list.viewport()->width(), list.height());
        ASSERT_EQ(list.viewport()->width(), width);
    };
    setViewportWidth(oneLine + 2);
    EXPECT_EQ(list.ItemHintText(1), "");
    setViewportWidth(oneLine + 1);
    EXPECT_EQ(list.ItemHintText(1), key + QString(8, QLatin1Char(' ')) + path);
    EXPECT_EQ(list.ItemHintText(0), "");

    const auto restOn = [&list](int row) {
        const QPoint pos = list.visualItemRect(list.item(row)).center();
        QHelpEvent event(QEvent::ToolTip, pos, list.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list.viewport(), &event);
    };
    restOn(1);
    ASSERT_TRUE(list.ItemHint()->isVisible());
    EXPECT_EQ(list.ItemHint()->text(), list.ItemHintText(1));
    EXPECT_EQ(list.ItemHint()->x(), list.viewport()->mapToGlobal(list.visualItemRect(list.item(1)).topLeft()).x() - 1);
    restOn(0);
    EXPECT_FALSE(list.ItemHint()->isVisible());
    restOn(1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list.viewport(), &leave);
    EXPECT_FALSE(list.ItemHint()->isVisible());
}

TEST(MainWindow, OptionCheckBoxesShowAndStoreTheFlagsInMemory)
{
    MainWindowRig rig(SettingsWith({}, "WarnWeakKey=0\nConfirmExit=1\nDClickEdits=1\nRunOnStarup=0\n"));
    struct TBox {
        const char* Name;
        bool Options::*Flag;
        bool Loaded;
    };
    const TBox boxes[] = {
        {"WarnWeakKeyBox", &Options::WarnWeakKey, false},
        {"ConfirmExitBox", &Options::ConfirmExit, true},
        {"DoubleClickEditsBox", &Options::DoubleClickEdits, true},
        {"SwitchFileDialogsBox", &Options::SwitchFileDialogs, true},
        {"RunAtStartupBox", &Options::RunAtStartup, false},
    };
    const int writes = rig.Storage.Writes;
    for (const TBox& b : boxes) {
        SCOPED_TRACE(b.Name);
        auto* box = rig.Find<QCheckBox>(b.Name);
        EXPECT_EQ(box->isChecked(), b.Loaded);
        box->click();
        EXPECT_EQ(rig.Controller.CurrentOptions().*b.Flag, !b.Loaded);
        box->click();
        EXPECT_EQ(rig.Controller.CurrentOptions().*b.Flag, b.Loaded);
    }
    EXPECT_EQ(rig.Storage.Writes, writes);
}

TEST(MainWindow, ExitAsksOnlyWhenConfirmationIsOn)
{
    struct TCase {
        const char* Options;
        std::deque<bool> Answers;
        int Questions;
        bool Ends;
    };
    const TCase cases[] = {
        {"ConfirmExit=1\n", {false}, 1, false},
        {"ConfirmExit=1\n", {true}, 1, true},
        {"ConfirmExit=0\n", {}, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Options) + (c.Ends ? " ends" : " stays"));
        MainWindowRig rig(SettingsWith({{"/a", kCtrlAltD}}, c.Options));
        rig.Messages.Answers = c.Answers;
        QSignalSpy closed(&rig.Form, &MainWindow::Closed);
        rig.Find<QPushButton>("ExitButton")->click();
        EXPECT_EQ(std::count(rig.Messages.Shown.begin(), rig.Messages.Shown.end(), "question: Confirmation"),
                  c.Questions);
        EXPECT_EQ(closed.count(), c.Ends ? 1 : 0);
        EXPECT_EQ(rig.Storage.Writes, c.Ends ? 1 : 0);
        // The hot key is released only once everything is saved.
        EXPECT_EQ(rig.Registrar.Held(kModControl | kModAlt, 'D'), !c.Ends);
    }
}

TEST(MainWindow, FailedSaveKeepsVantrooRunning)
{
    MainWindowRig rig(SettingsWith({{"/a", kCtrlAltD}}, "ConfirmExit=0\n"));
    rig.Storage.FailWrites = true;
    rig.Form.show();
    QSignalSpy closed(&rig.Form, &MainWindow::Closed);

    rig.Find<QPushButton>("ExitButton")->click();
    // A close request from the window manager takes the same path.
    EXPECT_FALSE(rig.Form.close());

    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(rig.Form.isVisible());
    EXPECT_EQ(rig.Messages.Shown, std::vector<std::string>(2, "error: Unable to write to /cfg/vantroo.ini."));
    EXPECT_TRUE(rig.Registrar.Held(kModControl | kModAlt, 'D'));

    rig.Storage.FailWrites = false;
    EXPECT_TRUE(rig.Form.close());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(rig.Registrar.Held(kModControl | kModAlt, 'D'));
}

TEST(MainWindow, TrayButtonHidesOrMinimizesWithoutATray)
{
    for (const bool trayAvailable : {true, false}) {
        SCOPED_TRACE(trayAvailable ? "tray" : "no tray");
        MainWindowRig rig;
        rig.Form.SetTrayIconEnabled(true);
        rig.Form.SetTrayAvailableCheck([trayAvailable] { return trayAvailable; });
        rig.Form.show();
        rig.Find<QPushButton>("TrayButton")->click();
        if (trayAvailable) {
            EXPECT_FALSE(rig.Form.isVisible());
        } else {
            EXPECT_TRUE(rig.Form.isVisible());
            EXPECT_TRUE(rig.Form.isMinimized());
        }
        EXPECT_EQ(rig.Storage.Writes, 0);
    }
}

TEST(MainWindow, StartedForTheTrayStaysHiddenWithOrWithoutATray)
{
    for (const bool trayAvailable : {true, false}) {
        SCOPED_TRACE(trayAvailable ? "tray" : "no tray");
        MainWindowRig rig;
        rig.Form.SetTrayAvailableCheck([trayAvailable] { return trayAvailable; });
        rig.Controller.ShowAtStart(false);
        EXPECT_TRUE(rig.Form.TrayIcon()->isVisible());
        EXPECT_EQ(rig.Form.TrayIconShown(), trayAvailable);
        // Nothing is left running to show it later.
        for (const QTimer* timer : rig.Form.findChildren<QTimer*>())
            EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
        QCoreApplication::processEvents();
        EXPECT_FALSE(rig.Form.isVisible());
    }
}

TEST(MainWindow, CentredAtFirstShowingThenWhereTheUserLeftIt)
{
    MainWindowRig rig;
    rig.Controller.ShowAtStart(true);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(std::abs(rig.Form.geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(rig.Form.geometry().center().y() - screen.center().y()), 1);
    EXPECT_EQ(rig.Form.ActivePage(), MainPage::About);

    rig.Form.SetActivePage(MainPage::Options);
    rig.Form.move(20, 30);
    rig.Find<QPushButton>("TrayButton")->click();
    ASSERT_FALSE(rig.Form.isVisible());
    rig.Form.ShowFromTray();
    EXPECT_TRUE(rig.Form.isVisible());
    EXPECT_EQ(rig.Form.pos(), QPoint(20, 30));
    EXPECT_EQ(rig.Form.ActivePage(), MainPage::Options);
}

TEST(MainWindow, DialogOverAWindowNeverShownIsCentredWhereTheWindowWillBe)
{
    // Started in the tray, a request opens the dialog before the window has ever been shown.
    MainWindowRig rig;
    rig.Controller.ShowAtStart(false);
    ShortcutDialog dialog(&rig.Form, nullptr);
    QPoint centre;
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isVisible(); }, 30000));
        centre = dialog.geometry().center();
        dialog.reject();
    });
    dialog.Execute();
    EXPECT_FALSE(rig.Form.isVisible());
    // Within the rounding of two halvings.
    const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((centre - screen).manhattanLength(), 4) << centre.x() << "," << centre.y();

    // Shown later, the window is where the dialog took it to be.
    rig.Form.ShowMainWindow();
    EXPECT_LE((rig.Form.geometry().center() - screen).manhattanLength(), 4);
}

TEST(MainWindow, IconPaintedInTheBottomLeftCorner)
{
    MainWindowRig rig;
    const QImage image = rig.Form.grab().toImage();
    const QColor centre = image.pixelColor(3 + 16, rig.Form.height() - 34 + 20);
    const QColor background = image.pixelColor(40, rig.Form.height() - 3);
    // Golden: much more red and green than blue, unlike the window's grey.
    EXPECT_GT(centre.red() - centre.blue(), 100) << centre.name().toStdString();
    EXPECT_LT(std::abs(background.red() - background.blue()), 20) << background.name().toStdString();
}

TEST(MainWindow, LinkLabelsOpenTheirTargetsThroughTheShellAndTurnPurple)
{
    MainWindowRig rig;
    const std::pair<const char*, const char*> links[] = {
        {"WebSiteLink", "https://www.example.com/vantroo"},
        {"EmailLink", "mailto:vantroo@example.com?subject=Orbelle%20Vantroo"},
    };
    for (const auto& [name, target] : links) {
        SCOPED_TRACE(name);
        auto* label = rig.Find<LinkLabel>(name);
        EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(label->font().underline());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
        EXPECT_FALSE(label->Visited());
        // Nothing could open it: it stays unvisited.
        rig.Shell.AddressesOpen = false;
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_FALSE(label->Visited());
        rig.Shell.AddressesOpen = true;
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(rig.Shell.Addresses, std::vector<std::string>(2, target));
        EXPECT_TRUE(label->Visited());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x80));
        // The keyboard reaches it and opens it as well.
        EXPECT_EQ(label->focusPolicy(), Qt::TabFocus);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            rig.Shell.Addresses.clear();
            QTest::keyClick(label, key);
            EXPECT_EQ(rig.Shell.Addresses, std::vector<std::string>{target});
        }
        rig.Shell.Addresses.clear();
    }
}

namespace {

struct TSeenBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    QMessageBox::StandardButton Default = QMessageBox::NoButton;
    QMessageBox::StandardButton Escape = QMessageBox::NoButton;
    bool OnTop = false;
};

// Runs show, which opens a modal box, notes what the box looks like and
// presses the given button.
template <class Show>
TSeenBox SeeBox(Show show, QMessageBox::StandardButton press)
{
    TSeenBox seen;
    QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message box";
            return;
        }
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        seen.Icon = box->icon();
        seen.Buttons = box->standardButtons();
        seen.Default = box->standardButton(box->defaultButton());
        seen.Escape = box->standardButton(box->escapeButton());
        seen.OnTop = box->windowFlags() & Qt::WindowStaysOnTopHint;
        box->button(press)->click();
    });
    show();
    return seen;
}

}  // namespace

TEST(QtMessageUi, BoxesHaveTheirCaptionsIconsAndButtons)
{
    QtMessageUi ui;
    const QString alreadyActive = QStringLiteral(
        "Vantroo is already active.\nLeft-click the golden folder icon in the tray, next to the clock.");

    TSeenBox seen = SeeBox([&] { ui.ShowMessage("You must define a folder."); }, QMessageBox::Ok);
    EXPECT_EQ(seen.Title, "Vantroo");
    EXPECT_EQ(seen.Text, "You must define a folder.");
    EXPECT_EQ(seen.Icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.Buttons, QMessageBox::Ok);
    EXPECT_EQ(seen.Default, QMessageBox::Ok);
    EXPECT_EQ(seen.Escape, QMessageBox::Ok);

    seen = SeeBox([&] { ui.ShowError("Unable to write to /cfg/vantroo.ini"); }, QMessageBox::Ok);
    EXPECT_EQ(seen.Title, "Vantroo");
    EXPECT_EQ(seen.Text, "Unable to write to /cfg/vantroo.ini.");
    EXPECT_EQ(seen.Icon, QMessageBox::Critical);
    EXPECT_EQ(seen.Buttons, QMessageBox::Ok);

    seen = SeeBox([] { ShowAlreadyActiveBox(); }, QMessageBox::Ok);
    EXPECT_EQ(seen.Title, "Vantroo");
    EXPECT_EQ(seen.Text, alreadyActive);
    EXPECT_EQ(seen.Icon, QMessageBox::NoIcon);
    EXPECT_TRUE(seen.OnTop);

    for (const auto press : {QMessageBox::Yes, QMessageBox::No}) {
        bool answer = press != QMessageBox::Yes;
        seen = SeeBox([&] { answer = ui.AskYesNo("Confirmation", "Exit Vantroo?"); }, press);
        EXPECT_EQ(answer, press == QMessageBox::Yes);
        EXPECT_EQ(seen.Title, "Confirmation");
        EXPECT_EQ(seen.Text, "Exit Vantroo?");
        EXPECT_EQ(seen.Icon, QMessageBox::NoIcon);
        EXPECT_EQ(seen.Buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(seen.Default, QMessageBox::Yes);
    }
}


// Started for the tray, the window makes its controls only when first shown,
// and then shows what it would have shown all along.
TEST(MainWindow, ControlsMadeAtFirstShowingShowTheLoadedState)
{
    MainWindowRig rig(SettingsWith({{"/b", 0}, {"/a", kCtrlAltD}}, "DClickEdits=1\nConfirmExit=0\n"));
    rig.Controller.ShowAtStart(false);
    EXPECT_FALSE(rig.Form.ControlsCreated());
    EXPECT_EQ(rig.Form.findChild<QTabWidget*>(), nullptr);
    EXPECT_EQ(rig.Form.SelectedIndex(), -1);

    // Changed before the window exists: the window shows the change.
    ASSERT_TRUE(rig.Controller.AddShortcut("/c", 0));
    rig.Controller.RefreshShortcutList();
    rig.Form.ShowFromTray();
    ASSERT_TRUE(rig.Form.ControlsCreated());
    EXPECT_TRUE(rig.Form.isVisible());
    EXPECT_EQ(rig.Find<TabbedListBox>("ShortcutList")->Rows(),
              QStringList({"Ctrl+Alt+D\t/a", "(No HotKey)\t/b", "(No HotKey)\t/c"}));
    EXPECT_EQ(rig.Find<QLabel>("StatusLabel")->text(), "");
    EXPECT_TRUE(rig.Find<QLabel>("StatusLabel")->isHidden());
    EXPECT_FALSE(rig.Find<QPushButton>("EditButton")->isEnabled());
    EXPECT_TRUE(rig.Find<QCheckBox>("WarnWeakKeyBox")->isChecked());
    EXPECT_FALSE(rig.Find<QCheckBox>("ConfirmExitBox")->isChecked());
    EXPECT_TRUE(rig.Find<QCheckBox>("DoubleClickEditsBox")->isChecked());
    EXPECT_EQ(rig.Form.ActivePage(), MainPage::About);
    // The boxes were set from the options, not the options from the boxes.
    EXPECT_TRUE(rig.Controller.CurrentOptions().DoubleClickEdits);
    EXPECT_FALSE(rig.Controller.CurrentOptions().ConfirmExit);
}
