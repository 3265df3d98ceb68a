#pragma once
// The tray menu drawn as a Win32 popup menu.

#include <windows.h>

#include <string>
#include <vector>

#include "core/TrayMenu.h"

namespace vantroo::win32 {

// A menu caption that shows text as it is: "&" is no mnemonic marker and a
// tab in a folder name does not start the key column.
std::wstring MenuLiteral(const std::string& utf8);

// What an item shows: its caption, then a tab and the key text when there is one.
std::wstring TrayItemText(const TrayMenuItem& item);

// A popup menu of the items, their ids as command ids.
HMENU CreateTrayMenu(const std::vector<TrayMenuItem>& items);

}  // namespace vantroo::win32
