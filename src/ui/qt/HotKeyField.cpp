#include "ui/qt/HotKeyField.h"

#include <QKeyEvent>
#include <QLabel>

#include "core/KeyField.h"
#include "core/Texts.h"
#include "ui/qt/QtKeyToVirtualKey.h"

namespace vantroo {

namespace {

constexpr Qt::KeyboardModifiers kCodeModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The modifier a modifier key stands for; NoModifier for other keys.
Qt::KeyboardModifier ModifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return Qt::MetaModifier;
    default: return Qt::NoModifier;
    }
}

bool IsModifierKey(int key)
{
    return ModifierOfKey(key) != Qt::NoModifier || key == Qt::Key_AltGr
        || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

bool IsFocusKey(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

ModifierKeys ShiftStateOf(Qt::KeyboardModifiers held)
{
    ModifierKeys state;
    state.Shift = held & Qt::ShiftModifier;
    state.Ctrl = held & Qt::ControlModifier;
    state.Alt = held & Qt::AltModifier;
    return state;
}

}  // namespace

HotKeyField::HotKeyField(QWidget* parent)
    : QLineEdit(parent)
{
    // Read-only keeps paste, drops, undo and input methods away; the keys
    // themselves are handled below.
    setReadOnly(true);
    setPlaceholderText(QString::fromUtf8(kEmptyKeyFieldName));
    setContextMenuPolicy(Qt::NoContextMenu);
    ShowKey();
}

void HotKeyField::SetKey(ShortcutCode key)
{
    FKey = key;
    ShowKey();
}

void HotKeyField::SetKeyLabels(const IKeyLabels* labels)
{
    FLabels = labels;
    ShowKey();
}

bool HotKeyField::event(QEvent* event)
{
    // Every key but the focus keys belongs to the field, not to shortcuts
    // of the window or the application.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (!IsFocusKey(keyEvent->key())) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void HotKeyField::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (IsFocusKey(key)) {
        // Plain Tab and Shift+Tab have already moved the focus.
        event->ignore();
        return;
    }
    event->accept();

    // A modifier key's own press does not carry its modifier yet.
    Qt::KeyboardModifiers held = event->modifiers() | ModifierOfKey(key);
    if (IsModifierKey(key)) {
        if (held & kCodeModifiers)
            ShowHeldModifiers(held);
        return;
    }
    if (held & Qt::MetaModifier)
        return;
    std::uint8_t vk = FKeyMapper ? FKeyMapper(*event) : 0;
    if (vk == 0)
        vk = QtKeyToVirtualKey(*event);
    if (vk == 0)
        return;  // a key without a virtual-key code cannot be a hot key
    SetKey(KeyFieldCapture(vk, ShiftStateOf(held)));
}

void HotKeyField::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (IsFocusKey(key)) {
        event->ignore();
        return;
    }
    event->accept();
    if (!IsModifierKey(key) || !FShowingHeld)
        return;
    // A modifier key's release still carries its modifier.
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeyboardModifiers(ModifierOfKey(key));
    if (held & kCodeModifiers)
        ShowHeldModifiers(held);
    else
        ShowKey();
}

void HotKeyField::focusOutEvent(QFocusEvent* event)
{
    if (FShowingHeld)
        ShowKey();
    QLineEdit::focusOutEvent(event);
}

void HotKeyField::ShowHeldModifiers(Qt::KeyboardModifiers held)
{
    FShowingHeld = true;
    setText(QString::fromStdString(HeldModifiersText(ShiftStateOf(held))));
}

void HotKeyField::ShowKey()
{
    FShowingHeld = false;
    setText(QString::fromStdString(KeyFieldText(FKey, FLabels)));
    UpdateAccessibleName();
}

void HotKeyField::UpdateAccessibleName()
{
    // A screen reader speaks the field by its label and the combination it
    // holds, and speaks the name again each time it changes, so a recorded
    // key is heard at once. The label is the one whose buddy this field is.
    QString label;
    if (parentWidget()) {
        for (const QLabel* candidate : parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (candidate->buddy() == this)
                label = candidate->text().remove(QLatin1Char('&')).trimmed();
        }
    }
    const QString value = text().isEmpty() ? placeholderText() : text();
    setAccessibleName(label.isEmpty() ? value : label + QLatin1Char(' ') + value);
}

}  // namespace vantroo
