#pragma once
// The folder part of the tray menu, rebuilt each time the menu opens.

#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "core/MainController.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace vantroo {

// Who draws the tray menu: Qt itself (XEmbed trays), or the tray host from
// the D-Bus menu that Qt exports for a StatusNotifierItem. The two read item
// texts by different rules.
enum class TrayMenuForm { Widget, DBusMenu };

// The form Qt has chosen for menu; fixed once the menu is the tray icon's.
TrayMenuForm TrayMenuFormOf(QMenu& menu);

// The text of a folder item: its path shown literally, then a tab and the
// key text, which Qt's menu shows in its key column and the hosts of the
// D-Bus menu at a tab stop (their "shortcut" property would name the key in
// the host's words, and the hosts tried here do not show it). The key is
// display only: no QAction shortcut, so Qt never grabs the combination.
QString TrayFolderItemText(const TrayMenuItem& item, TrayMenuForm form);

// Makes the items above topOfMenu one item per folder item, in the given
// order; choosing one calls choose with its id. Items that already say the
// same are kept, so a host that shows the exported menu sees no change while
// it is open. topOfMenu is shown only when there are folder items.
void RebuildTrayFolderItems(QMenu& menu, QAction* topOfMenu, const std::vector<TrayMenuItem>& folders,
                            const std::function<void(unsigned id)>& choose);

// Qt registers its StatusNotifierItem with the watcher once. A watcher
// started anew (with a restarted panel, which often holds it) would never
// hear of the icon, so it is shown anew whenever a watcher appears on the
// session bus while the icon goes over D-Bus and is shown.
void KeepTrayIconRegistered(QSystemTrayIcon& icon);

// Qt lists an application's windows on the accessibility bus but leaves its
// popups out, so the tray menu Qt draws itself (XEmbed trays) could be found
// by no screen reader that reads the tree. From this call on, the menu is one
// of the application's objects there while it is open. (A tray host that
// draws the exported D-Bus menu shows that menu as its own.)
void PublishTrayMenuOnAccessibilityBus(QMenu& menu);

}  // namespace vantroo
