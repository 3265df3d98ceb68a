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

void ShortcutTable::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("ShortcutTable::Delete");
    FEntries.erase(FEntries.begin() + index);
}

}  // namespace vantroo
