#pragma once
// The tray menu as every toolkit draws it: the folders of the table, then
// the fixed commands. A view turns these items into its own menu and hands
// the id of the chosen one back to the controller.

#include <string>
#include <vector>

#include "core/ShortcutText.h"

namespace vantroo {

// The items' ids; the Win32 view uses them as its menu's command ids.
enum TrayItemId : unsigned {
    kTraySeparator = 0,
    kTrayShowShortcuts = 1,
    kTrayShowOptions,
    kTrayShowAbout,
    kTrayHelp,
    kTrayExit,
    kTrayBindKeysAgain,
    kTrayFirstFolder = 100,  // folder item i has kTrayFirstFolder + i
};

struct TrayMenuItem {
    unsigned Id = kTraySeparator;
    // Shown as it is, "&" and all: a fixed item's caption, or a folder's path
    // exactly as stored.
    std::string Caption;
    // A folder's key text, for the menu's key column; "" for none.
    std::string KeyText;
    // A fixed item's name, for tests and accessibility tools.
    std::string Name;
    bool IsSeparator() const { return Id == kTraySeparator; }
    bool IsFolder() const { return Id >= kTrayFirstFolder; }
    // Made anew each time the menu opens, as the folders are.
    bool IsChanging() const { return IsFolder() || Id == kTrayBindKeysAgain; }
    bool operator==(const TrayMenuItem&) const = default;
};

// The folder items in table order, "Bind keys again" below them where the
// desktop asks the user and some key is not bound (bindKeysAgain), a
// separator when there is anything above it, then the fixed items.
std::vector<TrayMenuItem> TrayMenuItems(const std::vector<TrayFolderItem>& folders, bool bindKeysAgain = false);

}  // namespace vantroo
