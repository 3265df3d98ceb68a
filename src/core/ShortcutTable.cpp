#include "core/ShortcutTable.h"

#include <algorithm>
#include <stdexcept>

namespace vantroo {

ShortcutTable::ShortcutTable(Compare compare) : FCompare(std::move(compare)) {}

int ShortcutTable::Add(const std::string& path, TfisHotKey* hotKey)
{
    auto at = std::partition_point(FEntries.begin(), FEntries.end(), [&](const Entry& e) {
        return FCompare(e.Path, path) < 0;
    });
    at = FEntries.insert(at, Entry{path, hotKey});
    return int(at - FEntries.begin());
}

void ShortcutTable::AddAll(std::vector<Entry> entries)
{
    // Each addition goes before its equals, so among equal paths the last
    // added comes first: a stable sort of the additions in reverse order,
    // ahead of the entries already there, gives exactly that.
    std::reverse(entries.begin(), entries.end());
    entries.insert(entries.end(), std::make_move_iterator(FEntries.begin()),
                   std::make_move_iterator(FEntries.end()));
    std::stable_sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
        return FCompare(a.Path, b.Path) < 0;
    });
    FEntries = std::move(entries);
}

void ShortcutTable::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("ShortcutTable::Delete");
    FEntries.erase(FEntries.begin() + index);
}

}  // namespace vantroo
