#pragma once
// The rules a new or changed shortcut must pass, one of each, for the
// dialog's commands and the command line's alike.

#include <string>

#include "core/ShortcutTable.h"

namespace vantroo {

// Fewer than two modifiers: it would take a key from other programs too
// easily. Keyless shortcuts are never weak.
bool IsWeakKey(ShortcutCode key);

// The shortcut of the table that already has key, but for except (an Edit's
// own); null when none, or for key 0.
const FolderShortcut* KeyHolder(const ShortcutTable& shortcuts, ShortcutCode key,
                                const FolderShortcut* except = nullptr);

// The refusal of a key that another of Vantroo's shortcuts holds, naming it,
// or naming the desktop's holder where that shortcut's key is not bound.
std::string HeldByOwnShortcutText(ShortcutCode key, const FolderShortcut& holder, const IKeyLabels* labels);

}  // namespace vantroo
