#pragma once
// The key field of the shortcut dialog: shows one key combination and
// captures the next one the user presses while it has the focus.
//
// Capture: a non-modifier key pressed with the modifiers held at that
// moment, taken by the key field's rules (core/KeyField.h). Tab and
// Shift+Tab move the focus and are never captured. Enter and Escape are captured like any other key (the
// dialog has no default or cancel button for them to press). Keys held
// together with the Meta (Super) key are ignored: the shortcut code cannot
// hold that modifier. While only modifiers are held the field shows them,
// e.g. "Ctrl+Alt+". A code set from outside is shown and returned as it is.

#include <cstdint>
#include <functional>
#include <utility>

#include <QLineEdit>

#include "hotkeys/ShortcutCode.h"

class QKeyEvent;

namespace vantroo {

class HotKeyField : public QLineEdit {
    Q_OBJECT

public:
    // Maps a key event to a virtual-key code; 0 = let the default mapping try.
    using KeyMapper = std::function<std::uint8_t(const QKeyEvent&)>;

    explicit HotKeyField(QWidget* parent = nullptr);

    ShortcutCode Key() const { return FKey; }
    void SetKey(ShortcutCode key);

    // Names keys outside the fixed tables; may be null.
    void SetKeyLabels(const IKeyLabels* labels);
    // Tried before the default mapping, e.g. to map by the X keycode.
    void SetKeyMapper(KeyMapper mapper) { FKeyMapper = std::move(mapper); }
    // The accessible name: the label's text and the combination held, or
    // "None". Kept current as keys are recorded; call it again once the
    // field has its label.
    void UpdateAccessibleName();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowHeldModifiers(Qt::KeyboardModifiers held);
    void ShowKey();

    ShortcutCode FKey = 0;
    bool FShowingHeld = false;  // the text shows held modifiers, not FKey
    const IKeyLabels* FLabels = nullptr;
    KeyMapper FKeyMapper;
};

}  // namespace vantroo
