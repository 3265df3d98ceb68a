#include "core/TrayMenu.h"

#include "core/Texts.h"

namespace vantroo {

std::vector<TrayMenuItem> TrayMenuItems(const std::vector<TrayFolderItem>& folders, bool bindKeysAgain)
{
    std::vector<TrayMenuItem> items;
    for (std::size_t i = 0; i < folders.size(); ++i)
        items.push_back({unsigned(kTrayFirstFolder + i), folders[i].Path, folders[i].KeyText, ""});
    if (bindKeysAgain)
        items.push_back({kTrayBindKeysAgain, kBindKeysAgainCaption, "", "BindKeysAgainItem"});
    // A separator at the top of a menu would stand alone: it comes only below folders.
    if (!items.empty())
        items.push_back({kTraySeparator, "", "", "FixedItemsSeparator"});
    items.push_back({kTrayShowShortcuts, kShowShortcutsItemCaption, "", "ShowShortcutsItem"});
    items.push_back({kTrayShowOptions, kShowOptionsItemCaption, "", "ShowOptionsItem"});
    items.push_back({kTrayShowAbout, kAboutItemCaption, "", "AboutItem"});
    items.push_back({kTraySeparator, "", "", "HelpSeparator"});
    items.push_back({kTrayHelp, kHelpItemCaption, "", "HelpItem"});
    items.push_back({kTrayExit, kExitItemCaption, "", "ExitItem"});
    return items;
}

}  // namespace vantroo
