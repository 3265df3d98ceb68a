#pragma once
// The folder part of the tray menu, rebuilt each time the menu opens.

#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "core/MainController.h"

class QAction;
class QMenu;

namespace vantroo {

// The text of a folder item: the path shown literally ("&" doubled, so Qt
// makes no mnemonic of it), then a tab and the key text, which the menu
// shows in its key column. The key is display only: no QAction shortcut, so
// Qt never grabs the combination itself.
QString TrayFolderItemText(const TrayFolderItem& item);

// Replaces every item above topOfMenu with one item per folder, in the given
// order; choosing one calls open with its path exactly as stored. topOfMenu
// is shown only when there are folder items.
void RebuildTrayFolderItems(QMenu& menu, QAction* topOfMenu, const std::vector<TrayFolderItem>& items,
                            const std::function<void(const std::string&)>& open);

}  // namespace vantroo
