#include "core/ShortcutTable.h"

#include <algorithm>
#include <stdexcept>

namespace vantroo {

ShortcutTable::ShortcutTable(Compare compare) : FCompare(std::move(compare)) {}

int ShortcutTable::IndexOf(const FolderShortcut* shortcut) const
{
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].get() == shortcut)
            return int(i);
    return -1;
}

int ShortcutTable::Add(std::unique_ptr<FolderShortcut> shortcut)
{
    const std::string& path = shortcut->Folder();
    auto at = std::partition_point(FEntries.begin(), FEntries.end(),
                                   [&](const auto& e) { return FCompare(e->Folder(), path) < 0; });
    at = FEntries.insert(at, std::move(shortcut));
    return int(at - FEntries.begin());
}

void ShortcutTable::AddAll(std::vector<std::unique_ptr<FolderShortcut>> shortcuts)
{
    // Loaded entries keep their order among equal paths, so a load and a
    // save never reorder them; ahead of the entries already there, as a
    // New goes before its equals.
    shortcuts.insert(shortcuts.end(), std::make_move_iterator(FEntries.begin()),
                   std::make_move_iterator(FEntries.end()));
    std::stable_sort(shortcuts.begin(), shortcuts.end(), [this](const auto& a, const auto& b) {
        return FCompare(a->Folder(), b->Folder()) < 0;
    });
    FEntries = std::move(shortcuts);
}

std::unique_ptr<FolderShortcut> ShortcutTable::Take(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("ShortcutTable::Take");
    auto shortcut = std::move(FEntries[std::size_t(index)]);
    FEntries.erase(FEntries.begin() + index);
    return shortcut;
}

}  // namespace vantroo
