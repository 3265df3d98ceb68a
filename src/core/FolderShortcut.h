#pragma once
// One folder shortcut: a folder, its key (0: none) and what the desktop
// last answered about that key. Data only: binding the key is the
// HotKeyBindings' explicit step.

#include <optional>
#include <string>
#include <utility>

#include "hotkeys/HotKeyRegistrar.h"
#include "hotkeys/ShortcutCode.h"

namespace vantroo {

// Where a shortcut's key stands with the desktop.
enum class KeyStatus {
    NoKey,        // a shortcut without a hot key
    Waiting,      // asked for, not answered yet (the desktop may be asking the user)
    Bound,        // a press opens the folder
    NotBound,     // refused, or not approved by the user
    Unknown,      // the desktop cannot tell whether a press arrives
};

class FolderShortcut {
public:
    FolderShortcut(std::string folder, ShortcutCode key) : FFolder(std::move(folder)), FKey(key) {}

    const std::string& Folder() const { return FFolder; }
    void SetFolder(std::string folder) { FFolder = std::move(folder); }

    ShortcutCode Key() const { return FKey; }
    // A new key has no answer yet.
    void SetKey(ShortcutCode key)
    {
        if (key != FKey)
            FAnswer.reset();
        FKey = key;
    }

    KeyStatus Status() const
    {
        if (FKey == 0)
            return KeyStatus::NoKey;
        if (!FAnswer)
            return KeyStatus::Waiting;
        switch (FAnswer->What) {
        case BindingAnswer::State::Bound: return KeyStatus::Bound;
        case BindingAnswer::State::Unknown: return KeyStatus::Unknown;
        case BindingAnswer::State::Refused:
        case BindingAnswer::State::NotApproved: return KeyStatus::NotBound;
        }
        return KeyStatus::Waiting;
    }
    bool Bound() const { return Status() == KeyStatus::Bound; }
    // The desktop's last answer for the key; null while none came.
    const BindingAnswer* Answer() const { return FAnswer ? &*FAnswer : nullptr; }
    void SetAnswer(BindingAnswer answer) { FAnswer = std::move(answer); }
    void ForgetAnswer() { FAnswer.reset(); }
    // What the desktop bound instead of Key, when it differs; "" otherwise.
    std::string DesktopTrigger() const { return Bound() ? FAnswer->DesktopTrigger : std::string(); }

private:
    std::string FFolder;
    ShortcutCode FKey = 0;
    std::optional<BindingAnswer> FAnswer;
};

}  // namespace vantroo
