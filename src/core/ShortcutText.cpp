#include "core/ShortcutText.h"

#include "core/Texts.h"

namespace vantroo {

namespace {

// What the user has to press: the desktop's own trigger where it bound
// another one than Vantroo asked for.
std::string KeyText(const FolderHotKey& binding, const IKeyLabels* labels)
{
    std::string desktop = binding.DesktopTrigger();
    return desktop.empty() ? ShortCutToText(binding.Key(), labels) : desktop;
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
        if (shortcuts[i].Key() != 0)
            listing += KeyText(shortcuts[i], labels);
        listing += "\t" + shortcuts.Path(i) + "\n";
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
