#pragma once
// The tray menu's items: the folders of the table, then the fixed commands.

#include <string>
#include <vector>

#include "core/ShortcutText.h"

namespace vantroo::win32 {

enum TrayCommand : unsigned {
    ShowShortcutsItem = 1,
    ShowOptionsItem,
    AboutItem,
    HelpItem,
    ExitItem,
    FirstFolderItem = 100,  // folder item i has FirstFolderItem + i
};

struct TrayMenuEntry {
    unsigned Id;  // 0 for a separator
    std::wstring Text;
};

// A menu caption that shows text as it is: "&" is no mnemonic marker and a
// tab in a folder name does not start the key column.
std::wstring MenuLiteral(const std::string& utf8);

// The folder items (path, a tab and the key text when there is a key), the
// separator only when there are folder items, then the fixed items.
std::vector<TrayMenuEntry> TrayMenuEntries(const std::vector<TrayFolderItem>& folders);

}  // namespace vantroo::win32
