#include "core/ShortcutText.h"

#include "core/Texts.h"

namespace vantroo {

namespace {

// What the user has to press: the desktop's own trigger where it bound
// another one than Vantroo asked for; a key that does not work says so.
std::string KeyText(const FolderShortcut& shortcut, const IKeyLabels* labels)
{
    if (shortcut.Status() == KeyStatus::NotBound)
        return ShortCutToText(shortcut.Key(), labels) + " (" + kNotBoundMark + ")";
    std::string desktop = shortcut.DesktopTrigger();
    return desktop.empty() ? ShortCutToText(shortcut.Key(), labels) : desktop;
}

// The listing's third field: empty for a key that works (or none).
std::string StatusField(const FolderShortcut& shortcut, const IKeyLabels* labels)
{
    switch (shortcut.Status()) {
    case KeyStatus::NoKey:
    case KeyStatus::Bound: return {};
    case KeyStatus::Waiting: return kAwaitingApprovalMark;
    case KeyStatus::Unknown: return kNotKnownToWorkMark;
    case KeyStatus::NotBound: return NotBoundFieldText(shortcut.Key(), shortcut.Answer()->Holder, labels);
    }
    return {};
}

}  // namespace

std::string ShortcutRowText(const ShortcutTable& shortcuts, int index, const IKeyLabels* labels)
{
    const ShortcutCode key = shortcuts[index].Key();
    if (key == 0)
        return std::string(kNoKeyRowText) + "\t" + shortcuts.Path(index);
    return KeyText(shortcuts[index], labels) + "\t" + shortcuts.Path(index);
}

std::vector<std::string> ShortcutRows(const ShortcutTable& shortcuts, const IKeyLabels* labels)
{
    std::vector<std::string> rows;
    rows.reserve(std::size_t(shortcuts.Count()));
    for (int i = 0; i < shortcuts.Count(); ++i)
        rows.push_back(ShortcutRowText(shortcuts, i, labels));
    return rows;
}

std::string ShortcutListing(const ShortcutTable& shortcuts, const IKeyLabels* labels)
{
    std::string listing;
    for (int i = 0; i < shortcuts.Count(); ++i) {
        const FolderShortcut& shortcut = shortcuts[i];
        // The key as the desktop binds it, never marked: the mark is the third field.
        if (shortcut.Key() != 0) {
            const std::string desktop = shortcut.DesktopTrigger();
            listing += desktop.empty() ? ShortCutToText(shortcut.Key(), labels) : desktop;
        }
        listing += "\t" + shortcut.Folder();
        const std::string status = StatusField(shortcut, labels);
        if (!status.empty())
            listing += "\t" + status;
        listing += "\n";
    }
    return listing;
}

std::string SpokenRowText(const std::string& row)
{
    std::string spoken;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = row.find('\t', start);
        const std::string piece = row.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece.find_first_not_of(' ') != std::string::npos)
            spoken += (spoken.empty() ? "" : ", ") + piece;
        if (end == std::string::npos)
            return spoken;
        start = end + 1;
    }
}

std::vector<TrayFolderItem> TrayFolderItems(const ShortcutTable& shortcuts, const IKeyLabels* labels)
{
    std::vector<TrayFolderItem> items;
    items.reserve(std::size_t(shortcuts.Count()));
    for (int i = 0; i < shortcuts.Count(); ++i) {
        const ShortcutCode key = shortcuts[i].Key();
        items.push_back({shortcuts.Path(i), key, key ? KeyText(shortcuts[i], labels) : ""});
    }
    return items;
}

}  // namespace vantroo
