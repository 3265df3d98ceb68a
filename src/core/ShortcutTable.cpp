#include "core/ShortcutTable.h"

#include <algorithm>
#include <stdexcept>

namespace vantroo {

ShortcutTable::ShortcutTable(Compare compare) : FCompare(std::move(compare)) {}

int ShortcutTable::IndexOf(const FolderHotKey* hotKey) const
{
    for (std::size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].get() == hotKey)
            return int(i);
    return -1;
}

int ShortcutTable::Add(std::unique_ptr<FolderHotKey> hotKey)
{
    const std::string& path = hotKey->Data();
    auto at = std::partition_point(FEntries.begin(), FEntries.end(),
                                   [&](const auto& e) { return FCompare(e->Data(), path) < 0; });
    at = FEntries.insert(at, std::move(hotKey));
    return int(at - FEntries.begin());
}

void ShortcutTable::AddAll(std::vector<std::unique_ptr<FolderHotKey>> hotKeys)
{
    // A stable sort of the additions in their order, ahead of the entries
    // already there.
    hotKeys.insert(hotKeys.end(), std::make_move_iterator(FEntries.begin()),
                   std::make_move_iterator(FEntries.end()));
    std::stable_sort(hotKeys.begin(), hotKeys.end(), [this](const auto& a, const auto& b) {
        return FCompare(a->Data(), b->Data()) < 0;
    });
    FEntries = std::move(hotKeys);
}

std::unique_ptr<FolderHotKey> ShortcutTable::Take(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("ShortcutTable::Take");
    auto hotKey = std::move(FEntries[std::size_t(index)]);
    FEntries.erase(FEntries.begin() + index);
    return hotKey;
}

}  // namespace vantroo
