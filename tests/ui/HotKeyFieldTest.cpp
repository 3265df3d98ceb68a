#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ui/qt/HotKeyField.h"
#include "ui/qt/QtKeyToVirtualKey.h"

using namespace vantroo;

namespace {

// Names only the OEM ";" key, as a keyboard layout would.
class TSemicolonLabels : public IKeyLabels {
public:
    std::string KeyLabel(std::uint8_t vk) const override { return vk == 0xBA ? ";" : ""; }
};

struct TCapture {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    ShortcutCode Expected;
    const char* Text;
};

TEST(HotKeyField, CaptureAddsCtrlAltOnlyToBareAndShiftOnlyKeys)
{
    const TCapture cases[] = {
        {Qt::Key_F5, Qt::NoModifier, 0xC074, "Ctrl+Alt+F5"},
        {Qt::Key_F5, Qt::ShiftModifier, 0xE074, "Shift+Ctrl+Alt+F5"},
        {Qt::Key_F5, Qt::ControlModifier, 0x4074, "Ctrl+F5"},
        {Qt::Key_F, Qt::AltModifier, 0x8046, "Alt+F"},
        {Qt::Key_F5, Qt::AltModifier | Qt::ShiftModifier, 0xA074, "Shift+Alt+F5"},
        {Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier, 0x6046, "Shift+Ctrl+F"},
        {Qt::Key_D, Qt::ControlModifier | Qt::AltModifier, 0xC044, "Ctrl+Alt+D"},
        {Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 0xE041, "Shift+Ctrl+Alt+A"},
        // Shift+1 arrives as "!" on a US layout.
        {Qt::Key_Exclam, Qt::ShiftModifier, 0xE031, "Shift+Ctrl+Alt+1"},
        {Qt::Key_5, Qt::KeypadModifier, 0xC065, "Ctrl+Alt+5"},
        {Qt::Key_Semicolon, Qt::NoModifier, 0xC0BA, "Ctrl+Alt+;"},
        // Enter and Escape are keys like any other here.
        {Qt::Key_Escape, Qt::NoModifier, 0xC01B, "Ctrl+Alt+Esc"},
        {Qt::Key_Return, Qt::NoModifier, 0xC00D, "Ctrl+Alt+Enter"},
        // With modifiers the clearing keys are captured.
        {Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier, 0xC02E, "Ctrl+Alt+Del"},
        {Qt::Key_Backspace, Qt::ShiftModifier, 0xE008, "Shift+Ctrl+Alt+BkSp"},
    };
    TSemicolonLabels labels;
    HotKeyField field;
    field.SetKeyLabels(&labels);
    for (const TCapture& c : cases) {
        field.SetKey(0x4041);  // the previous value is replaced
        QTest::keyClick(&field, c.Key, c.Modifiers);
        EXPECT_EQ(field.Key(), c.Expected) << c.Text;
        EXPECT_EQ(field.text().toStdString(), c.Text);
    }
}

TEST(HotKeyField, BackspaceOrDeleteAloneEmptiesTheField)
{
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        HotKeyField field;
        field.SetKey(0xC044);
        QTest::keyClick(&field, key);
        EXPECT_EQ(field.Key(), 0);
        EXPECT_TRUE(field.text().isEmpty());
        EXPECT_EQ(field.placeholderText(), "None");
    }
}

TEST(HotKeyField, KeysThatCannotBeAHotKeyLeaveTheValue)
{
    HotKeyField field;
    field.SetKey(0xC044);
    QTest::keyClick(&field, Qt::Key_VolumeUp);            // no virtual-key code
    QTest::keyClick(&field, Qt::Key_D, Qt::MetaModifier);  // Meta has no bit in the code
    QTest::keyClick(&field, Qt::Key_Control);
    QTest::keyClick(&field, Qt::Key_Shift);
    EXPECT_EQ(field.Key(), 0xC044);
    EXPECT_EQ(field.text(), "Ctrl+Alt+D");
}

TEST(HotKeyField, CodeSetFromOutsideIsShownAndReturnedUnchanged)
{
    const struct {
        ShortcutCode Key;
        const char* Text;
    } cases[] = {
        {0x0044, "D"},  // a bare key, e.g. from the settings file
        {0x2074, "Shift+F5"},
        {0xE024, "Shift+Ctrl+Alt+Home"},
        {0x0000, ""},
        {0xC000, "Ctrl+Alt+"},                  // modifiers without a key
        {0x80BA, "Alt+Key 0xBA"},               // a key without a name
    };
    HotKeyField field;
    for (const auto& c : cases) {
        field.SetKey(c.Key);
        EXPECT_EQ(field.Key(), c.Key);
        EXPECT_EQ(field.text().toStdString(), c.Text);
    }
}

// One key event exactly as given; QTest's helpers also press and release
// the modifier keys around it.
void SendKey(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(widget, &event);
}

TEST(HotKeyField, HeldModifiersAreShownUntilReleased)
{
    HotKeyField field;
    field.SetKey(0x4074);
    // As X reports them: a modifier key's press lacks its own modifier, its
    // release still has it.
    SendKey(&field, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(field.text(), "Ctrl+");
    SendKey(&field, QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier);
    EXPECT_EQ(field.text(), "Ctrl+Alt+");
    SendKey(&field, QEvent::KeyRelease, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(field.text(), "Ctrl+");
    SendKey(&field, QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(field.text(), "Ctrl+F5");
    EXPECT_EQ(field.Key(), 0x4074);

    // A capture ends the hint; releasing the held keys afterwards does not
    // bring it back.
    SendKey(&field, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    SendKey(&field, QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier);
    SendKey(&field, QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
    SendKey(&field, QEvent::KeyRelease, Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
    SendKey(&field, QEvent::KeyRelease, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(field.text(), "Ctrl+Alt+G");
    EXPECT_EQ(field.Key(), 0xC047);
}

TEST(HotKeyField, TabAndBacktabMoveTheFocusWithoutCapture)
{
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* field = new HotKeyField(&window);
    auto* after = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(field);
    layout->addWidget(after);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    field->SetKey(0xC044);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    EXPECT_EQ(field->Key(), 0xC044);
}

// A screen reader hears the label and the combination; the name follows
// each key recorded (Qt announces a changed name), not modifiers only held.
TEST(HotKeyField, AccessibleNameSaysTheLabelAndTheCombinationAndFollowsIt)
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Hot&Key:"), &window);
    auto* field = new HotKeyField(&window);
    label->setBuddy(field);
    field->UpdateAccessibleName();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(accessible, nullptr);
    const auto name = [accessible] { return accessible->text(QAccessible::Name); };
    EXPECT_EQ(name(), "HotKey: None");

    field->SetKey(0xC044);
    EXPECT_EQ(name(), "HotKey: Ctrl+Alt+D");
    QTest::keyPress(field, Qt::Key_Shift);
    EXPECT_EQ(name(), "HotKey: Ctrl+Alt+D");
    QTest::keyClick(field, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(name(), "HotKey: Shift+Ctrl+Alt+F5");
    QTest::keyRelease(field, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(name(), "HotKey: None");
}

TEST(HotKeyField, KeyMapperIsTriedBeforeTheQtKey)
{
    HotKeyField field;
    field.SetKeyMapper([](const QKeyEvent& event) -> std::uint8_t {
        return event.key() == Qt::Key_F5 ? 0x59 : 0;
    });
    QTest::keyClick(&field, Qt::Key_F5);
    EXPECT_EQ(field.Key(), 0xC059);
    QTest::keyClick(&field, Qt::Key_F6);  // the mapper declines: Qt's key is used
    EXPECT_EQ(field.Key(), 0xC075);
}

TEST(QtKeyToVirtualKey, MapsKeysByTheirUsLayoutMeaning)
{
    const struct {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        std::uint8_t Expected;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, 0x41},
        {Qt::Key_Z, Qt::ShiftModifier, 0x5A},
        {Qt::Key_0, Qt::NoModifier, 0x30},
        {Qt::Key_F1, Qt::NoModifier, 0x70},
        {Qt::Key_F24, Qt::NoModifier, 0x87},
        {Qt::Key_0, Qt::KeypadModifier, 0x60},
        {Qt::Key_9, Qt::KeypadModifier, 0x69},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A},
        {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
        {Qt::Key_Minus, Qt::KeypadModifier, 0x6D},
        {Qt::Key_Period, Qt::KeypadModifier, 0x6E},
        {Qt::Key_Slash, Qt::KeypadModifier, 0x6F},
        {Qt::Key_Enter, Qt::KeypadModifier, 0x0D},
        {Qt::Key_Home, Qt::KeypadModifier, 0x24},  // keypad without Num Lock
        {Qt::Key_Asterisk, Qt::ShiftModifier, 0x38},
        {Qt::Key_ParenRight, Qt::ShiftModifier, 0x30},
        {Qt::Key_At, Qt::ShiftModifier, 0x32},
        {Qt::Key_Colon, Qt::ShiftModifier, 0xBA},
        {Qt::Key_Equal, Qt::NoModifier, 0xBB},
        {Qt::Key_Plus, Qt::ShiftModifier, 0xBB},
        {Qt::Key_Less, Qt::ShiftModifier, 0xBC},
        {Qt::Key_Underscore, Qt::ShiftModifier, 0xBD},
        {Qt::Key_Greater, Qt::ShiftModifier, 0xBE},
        {Qt::Key_Question, Qt::ShiftModifier, 0xBF},
        {Qt::Key_AsciiTilde, Qt::ShiftModifier, 0xC0},
        {Qt::Key_BraceLeft, Qt::ShiftModifier, 0xDB},
        {Qt::Key_Bar, Qt::ShiftModifier, 0xDC},
        {Qt::Key_BracketRight, Qt::NoModifier, 0xDD},
        {Qt::Key_QuoteDbl, Qt::ShiftModifier, 0xDE},
        {Qt::Key_Space, Qt::NoModifier, 0x20},
        {Qt::Key_PageDown, Qt::NoModifier, 0x22},
        {Qt::Key_Insert, Qt::NoModifier, 0x2D},
        {Qt::Key_Pause, Qt::NoModifier, 0x13},
        {Qt::Key_Print, Qt::NoModifier, 0x2C},
        {Qt::Key_Menu, Qt::NoModifier, 0x5D},
        {Qt::Key_NumLock, Qt::NoModifier, 0x90},
        {Qt::Key_ScrollLock, Qt::NoModifier, 0x91},
        {Qt::Key_Shift, Qt::ShiftModifier, 0},
        {Qt::Key_VolumeUp, Qt::NoModifier, 0},
        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtKeyToVirtualKey(c.Key, c.Modifiers), c.Expected) << "Qt key 0x" << std::hex << c.Key;
}

}  // namespace
