#include "ui/qt/HotKeyEdit.h"

#include <QKeyEvent>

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

QString Prefixes(bool shift, bool ctrl, bool alt)
{
    QString text;
    if (shift)
        text += QStringLiteral("Shift+");
    if (ctrl)
        text += QStringLiteral("Ctrl+");
    if (alt)
        text += QStringLiteral("Alt+");
    return text;
}

}  // namespace

QString HotKeyDisplayText(TShortCut key, const IKeyLabels* labels)
{
    const QString text = QString::fromStdString(ShortCutToText(key, labels));
    if (!text.isEmpty() || key == 0)
        return text;
    // ShortCutToText gives nothing here; the field still has to show that
    // it holds something.
    QString shown = Prefixes(key & scShift, key & scCtrl, key & scAlt);
    if (const int vk = key & 0xFF)
        shown += QStringLiteral("Key 0x") + QStringLiteral("%1").arg(vk, 2, 16, QLatin1Char('0')).toUpper();
    return shown;
}

THotKeyEdit::THotKeyEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // Read-only keeps paste, drops, undo and input methods away; the keys
    // themselves are handled below.
    setReadOnly(true);
    setPlaceholderText(QStringLiteral("None"));
    setContextMenuPolicy(Qt::NoContextMenu);
    ShowKey();
}

void THotKeyEdit::SetKey(TShortCut key)
{
    FKey = key;
    ShowKey();
}

void THotKeyEdit::SetKeyLabels(const IKeyLabels* labels)
{
    FLabels = labels;
    ShowKey();
}

TShortCut THotKeyEdit::CapturedKey(std::uint8_t vk, Qt::KeyboardModifiers held)
{
    held &= kCodeModifiers;
    // A key alone or with Shift alone is no valid combination: Ctrl+Alt is added.
    if (held == Qt::NoModifier || held == Qt::ShiftModifier)
        held |= Qt::ControlModifier | Qt::AltModifier;
    TShortCut key = vk;
    if (held & Qt::ShiftModifier)
        key |= scShift;
    if (held & Qt::ControlModifier)
        key |= scCtrl;
    if (held & Qt::AltModifier)
        key |= scAlt;
    return key;
}

bool THotKeyEdit::event(QEvent* event)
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

void THotKeyEdit::keyPressEvent(QKeyEvent* event)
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
    held &= kCodeModifiers;

    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && held == Qt::NoModifier) {
        SetKey(0);
        return;
    }
    std::uint8_t vk = FKeyMapper ? FKeyMapper(*event) : 0;
    if (vk == 0)
        vk = QtKeyToVirtualKey(*event);
    if (vk == 0)
        return;  // a key without a virtual-key code cannot be a hot key
    SetKey(CapturedKey(vk, held));
}

void THotKeyEdit::keyReleaseEvent(QKeyEvent* event)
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

void THotKeyEdit::focusOutEvent(QFocusEvent* event)
{
    if (FShowingHeld)
        ShowKey();
    QLineEdit::focusOutEvent(event);
}

void THotKeyEdit::ShowHeldModifiers(Qt::KeyboardModifiers held)
{
    FShowingHeld = true;
    setText(Prefixes(held & Qt::ShiftModifier, held & Qt::ControlModifier, held & Qt::AltModifier));
}

void THotKeyEdit::ShowKey()
{
    FShowingHeld = false;
    setText(HotKeyDisplayText(FKey, FLabels));
}

}  // namespace vantroo
