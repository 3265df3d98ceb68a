#pragma once
// The command line's shortcut commands (--list, --add, --remove, and --open
// for the desktop's own bindings), in the running copy or, but --open, on
// the settings file alone: the dialog's rules, with
// Force for the questions' Yes. A change is saved as New and Delete save
// it, and undone when the save fails, so that the table always matches the
// file the caller is told about.

#include <functional>
#include <optional>

#include "core/ShortcutCommand.h"
#include "core/ShortcutContext.h"

namespace vantroo {

class LineCommands {
public:
    using Reply = std::function<void(const ShortcutCommandAnswer&)>;

    explicit LineCommands(ShortcutContext context) : FContext(std::move(context)) {}

    // Runs command at once, whatever the dialog is doing; reply gets the
    // answer once the change is saved and, for a new key, the desktop has
    // answered or the wait for it has ended (then the answer says so).
    void Run(const ShortcutCommand& command, Reply reply);
    // The selected shortcut is kept selected through a command's change.
    void SetSelection(std::function<const FolderShortcut*()> selected) { FSelected = std::move(selected); }

private:
    void Add(const ShortcutCommand& command, Reply reply);
    ShortcutCommandAnswer Remove(const ShortcutCommand& command);
    ShortcutCommandAnswer Open(const ShortcutCommand& command);
    // The code of a command's key text, or the answer that refuses it.
    std::optional<ShortcutCode> CommandKey(const ShortcutCommand& command, ShortcutCommandAnswer* refusal) const;
    const FolderShortcut* Selected() const { return FSelected ? FSelected() : nullptr; }

    ShortcutContext FContext;
    std::function<const FolderShortcut*()> FSelected;
};

}  // namespace vantroo
