#pragma once
// What the list rows and the tray menu's folder items say.

#include <string>
#include <vector>

#include "core/ShortcutTable.h"

namespace vantroo {

// One folder item of the tray menu.
struct TrayFolderItem {
    std::string Path;  // exactly as stored
    ShortcutCode ShortCut;
    std::string KeyText;  // ShortCutToText(ShortCut), "" for code 0
};

// "<key text>\t<path>", or "(No HotKey)\t<path>". labels may be null.
std::string ShortcutRowText(const ShortcutTable& shortcuts, int index, const IKeyLabels* labels);
std::vector<std::string> ShortcutRows(const ShortcutTable& shortcuts, const IKeyLabels* labels);
// What `vantroo --list` prints: one line per entry, in the table's order,
// "<key text>\t<path>", with nothing before the tab for an entry without
// key, and a third field, "\t<state>", for a key that does not work now
// ("not bound", with its holder where the desktop tells; "awaiting
// approval"; "not known to work").
std::string ShortcutListing(const ShortcutTable& shortcuts, const IKeyLabels* labels);
// What a screen reader says for a row: its tab-separated pieces as a list,
// "Ctrl+Alt+D, /home/ada/Documents", with nothing for an empty piece.
std::string SpokenRowText(const std::string& row);
std::vector<TrayFolderItem> TrayFolderItems(const ShortcutTable& shortcuts, const IKeyLabels* labels);

}  // namespace vantroo
