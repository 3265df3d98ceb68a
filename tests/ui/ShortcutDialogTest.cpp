#include <functional>
#include <set>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "Fakes.h"
#include "ui/qt/HotKeyField.h"
#include "ui/qt/ShortcutDialog.h"

using namespace vantroo;

namespace {

class NewShortcutDialog : public ::testing::Test {
protected:
    NewShortcutDialog()
    {
        FMain.setGeometry(100, 100, 500, 300);  // never shown, as in tray mode
        FDlg = new ShortcutDialog(&FMain, nullptr);
        FFolderEdit = Child<QLineEdit>("FolderEdit");
        FKeyField = Child<HotKeyField>("KeyField");
    }

    template <typename T>
    T* Child(const char* name) const
    {
        T* child = FDlg->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Runs Execute() and, once the dialog shows and has become the active
    // window (which the platform reports a moment after the showing, later
    // on a busy machine), `whileShown`, which must close it; a dialog still
    // open after 30 s is cancelled and fails.
    bool ExecuteWhile(const std::function<void()>& whileShown)
    {
        bool acted = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!acted && FDlg->isVisible() && QApplication::activeWindow() == FDlg) {
                acted = true;
                whileShown();
            }
        });
        poll.start();
        bool timedOut = false;
        QTimer::singleShot(30000, FDlg, [&] {
            timedOut = true;
            FDlg->reject();
        });
        const bool result = FDlg->Execute();
        EXPECT_TRUE(acted);
        EXPECT_FALSE(timedOut);
        return result;
    }

    void ShowAndActivate()
    {
        FDlg->show();
        FDlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FDlg));
    }

    QWidget FMain;
    ShortcutDialog* FDlg;  // owned by FMain
    QLineEdit* FFolderEdit;
    HotKeyField* FKeyField;
};

TEST_F(NewShortcutDialog, ControlsSitWhereTheLayoutPutsThem)
{
    const struct {
        const char* Name;
        QRect Geometry;
        const char* Text;
        const char* ToolTip;
    } controls[] = {
        {"FolderLabel", {8, 8, 34, 13}, "Folder:", ""},
        {"FolderEdit", {8, 24, 361, 21}, "",
         "Path of folder the shortcut will point to. Click \"...\" to browse a folder."},
        {"BrowseButton", {376, 24, 19, 21}, "...", "Click to browse to a folder."},
        {"KeyLabel", {8, 56, 39, 13}, "HotKey:", ""},
        {"KeyField", {8, 72, 209, 19}, "",
         "The HotKey combination of the shortcut. Click here and then perform the key "
         "combination you desire for the shortcut."},
        {"OkButton", {240, 72, 75, 25}, "OK", ""},
        {"CancelButton", {320, 72, 75, 25}, "Cancel", ""},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.Name);
        QWidget* widget = Child<QWidget>(c.Name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->toolTip().toStdString(), c.ToolTip);
        EXPECT_EQ(widget->font().pixelSize(), 11);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // Labels size themselves to their text, from the same corner.
            EXPECT_EQ(label->pos(), c.Geometry.topLeft());
            EXPECT_GE(label->width(), c.Geometry.width());
            EXPECT_EQ(label->text().toStdString(), c.Text);
            const QSize needed = label->fontMetrics().size(0, label->text());
            EXPECT_GE(label->contentsRect().width(), needed.width());
            EXPECT_GE(label->contentsRect().height(), needed.height());
            EXPECT_LT(label->geometry().bottom(), c.Geometry.y() + 16);  // above its control
        } else {
            EXPECT_EQ(widget->geometry(), c.Geometry);
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text().toStdString(), c.Text);
            EXPECT_FALSE(button->isDefault());
            EXPECT_FALSE(button->autoDefault());
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 4);
        }
    }
}

TEST_F(NewShortcutDialog, WindowIsAFixedDialogWithACloseBoxOnly)
{
    EXPECT_EQ(FDlg->size(), QSize(402, 103));
    EXPECT_EQ(FDlg->minimumSize(), QSize(402, 103));
    EXPECT_EQ(FDlg->maximumSize(), QSize(402, 103));
    const Qt::WindowFlags flags = FDlg->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(FDlg->windowTitle(), "New Folder Shortcut");
}

TEST_F(NewShortcutDialog, TabVisitsTheControlsInOrder)
{
    ShowAndActivate();
    FFolderEdit->setFocus();
    QStringList visited;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited.join(' '), "BrowseButton KeyField OkButton CancelButton FolderEdit");
    FDlg->hide();
}

TEST_F(NewShortcutDialog, EnterAndEscapeCloseNothingButEnterPressesAFocusedButton)
{
    ShowAndActivate();
    FFolderEdit->setFocus();
    QTest::keyClick(FFolderEdit, Qt::Key_Return);
    QTest::keyClick(FFolderEdit, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(FFolderEdit, Qt::Key_Escape);
    FKeyField->setFocus();
    QTest::keyClick(FKeyField, Qt::Key_Escape);
    EXPECT_TRUE(FDlg->isVisible());
    EXPECT_EQ(FKeyField->Key(), 0xC01B);

    auto* cancel = Child<QPushButton>("CancelButton");
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Escape);
    EXPECT_TRUE(FDlg->isVisible());
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_FALSE(FDlg->isVisible());
    EXPECT_EQ(FDlg->result(), QDialog::Rejected);
}

TEST_F(NewShortcutDialog, ExecuteAnswersOkOrCancelAndTheCloseBoxIsCancel)
{
    EXPECT_TRUE(ExecuteWhile([&] { Child<QPushButton>("OkButton")->click(); }));
    EXPECT_FALSE(ExecuteWhile([&] { Child<QPushButton>("CancelButton")->click(); }));
    EXPECT_FALSE(ExecuteWhile([&] {
        EXPECT_FALSE(FDlg->Execute());  // already open: refused, the dialog stays
        EXPECT_TRUE(FDlg->isVisible());
        FDlg->close();  // what the close box does
    }));
}

TEST_F(NewShortcutDialog, InitialFocusIsAppliedOnEveryShowing)
{
    FDlg->SetFolder("/srv/data");
    FDlg->SetInitialFocus(IShortcutDialog::Focus::Key);
    ExecuteWhile([&] {
        EXPECT_EQ(QApplication::focusWidget(), FKeyField);
        FDlg->reject();
    });
    FDlg->SetInitialFocus(IShortcutDialog::Focus::Folder);
    ExecuteWhile([&] {
        EXPECT_EQ(QApplication::focusWidget(), FFolderEdit);
        EXPECT_EQ(FFolderEdit->selectedText(), "/srv/data");
        FKeyField->setFocus();  // the user moves on; the next showing starts over
        FDlg->reject();
    });
    ExecuteWhile([&] {
        EXPECT_EQ(QApplication::focusWidget(), FFolderEdit);
        FDlg->reject();
    });
}

TEST_F(NewShortcutDialog, FirstShowingIsCentredOverTheMainWindowLaterOnesStayPut)
{
    QPoint first;
    ExecuteWhile([&] {
        first = FDlg->pos();
        FDlg->move(30, 40);  // the user drags it away
        FDlg->reject();
    });
    EXPECT_EQ(first, QPoint(100 + (500 - 402) / 2, 100 + (300 - 103) / 2));

    FMain.setGeometry(300, 300, 400, 200);  // no longer followed
    QPoint second;
    ExecuteWhile([&] {
        second = FDlg->pos();
        FDlg->reject();
    });
    EXPECT_EQ(second, QPoint(30, 40));
}

TEST_F(NewShortcutDialog, BrowseReplacesTheFolderOnlyWhenOneIsChosen)
{
    const struct {
        const char* Before;
        QString Chosen;
        const char* After;
    } cases[] = {
        {"/old/path", QString(), "/old/path"},
        {"", QString(), ""},
        {"/old/path", "/home/user/Документы", "/home/user/Документы"},
    };
    for (const auto& c : cases) {
        QWidget* owner = nullptr;
        QString title;
        FDlg->SetFolderChooser([&](QWidget* o, const QString& t) {
            owner = o;
            title = t;
            return c.Chosen;
        });
        FDlg->SetFolder(c.Before);
        Child<QPushButton>("BrowseButton")->click();
        EXPECT_EQ(FDlg->Folder(), c.After);
        EXPECT_EQ(owner, FDlg);
        EXPECT_EQ(title, "Select folder for shortcut.");
    }
}

TEST_F(NewShortcutDialog, FieldsReadBackWhatWasSetOrTyped)
{
    FDlg->SetCaption("Edit Folder Shortcut - Vantroo");
    EXPECT_EQ(FDlg->windowTitle(), "Edit Folder Shortcut - Vantroo");

    FDlg->SetKey(0x0044);
    EXPECT_EQ(FDlg->Key(), 0x0044);
    EXPECT_EQ(FKeyField->text(), "D");
    FDlg->SetKey(0);
    EXPECT_EQ(FDlg->Key(), 0);

    FDlg->SetFolder("/home/zoë/ folder ");  // nothing is trimmed
    EXPECT_EQ(FFolderEdit->text(), QString::fromUtf8("/home/zoë/ folder "));
    EXPECT_EQ(FDlg->Folder(), "/home/zoë/ folder ");
}

// The command keeps a path Qt cannot show byte for byte (no UTF-8) as it
// set it while the user leaves the text alone, and takes what the user typed.
TEST_F(NewShortcutDialog, AFolderThatIsNoUtf8IsKeptAsSetUntilTheUserTypes)
{
    vantroo::testing::ControllerRig rig;
    rig.Shell.EveryPathIsAFolder = true;
    rig.Controller.AttachViews(&rig.List, FDlg);
    const std::string raw = "/mnt/old\xE9t\xE9";
    for (const QString& typed : {QString(), QStringLiteral("/x")}) {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!FDlg->isVisible())
                return;
            poll.stop();
            if (!typed.isEmpty()) {
                FFolderEdit->setFocus();
                FFolderEdit->end(false);
                QTest::keyClicks(FFolderEdit, typed);
            }
            Child<QPushButton>("OkButton")->click();
        });
        poll.start();
        rig.Controller.NewShortcutRequest(raw, nullptr);
    }
    ASSERT_EQ(rig.Controller.Shortcuts().Count(), 2);
    const std::set<std::string> paths{rig.Controller.Shortcuts().Path(0), rig.Controller.Shortcuts().Path(1)};
    EXPECT_EQ(paths, (std::set<std::string>{raw, (QString::fromStdString(raw) + "/x").toStdString()}));
}

}  // namespace
