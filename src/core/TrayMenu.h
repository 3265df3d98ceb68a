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
    bool operator==(const TrayMenuItem&) const = default;
};

// The folder items in table order, a separator below them when there are
// any, then the fixed items.
std::vector<TrayMenuItem> TrayMenuItems(const std::vector<TrayFolderItem>& folders);

}  // namespace vantroo
