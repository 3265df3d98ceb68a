#pragma once
// The sorted table of folder shortcuts. Position i is row i of the list, item
// i of the tray menu and index i in the settings file.

#include <functional>
#include <string>
#include <vector>

namespace vantroo {

class TfisHotKey;

class ShortcutTable {
public:
    // Three-way comparison of two paths: negative, zero or positive.
    using Compare = std::function<int(const std::string&, const std::string&)>;

    struct Entry {
        std::string Path;
        TfisHotKey* HotKey;  // not owned
    };

    explicit ShortcutTable(Compare compare);

    int Count() const { return int(FEntries.size()); }
    bool Empty() const { return FEntries.empty(); }
    const Entry& operator[](int index) const { return FEntries.at(std::size_t(index)); }

    // Inserts before the first entry that does not compare less, so a path
    // equal to existing ones goes before all of them. Returns the position.
    int Add(const std::string& path, TfisHotKey* hotKey);
    // Adds many at once, with the same result as adding them one by one in
    // this order, but without moving the table once per entry.
    void AddAll(std::vector<Entry> entries);
    void Delete(int index);

private:
    Compare FCompare;
    std::vector<Entry> FEntries;
};

}  // namespace vantroo
