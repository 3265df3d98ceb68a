#pragma once
// The sorted table of folder shortcuts and the one owner of their bindings.
// Position i is row i of the list, item i of the tray menu and index i in
// the settings file. A shortcut's path is its binding's Data.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hotkeys/FolderHotKey.h"

namespace vantroo {

class ShortcutTable {
public:
    // Three-way comparison of two paths: negative, zero or positive.
    using Compare = std::function<int(const std::string&, const std::string&)>;

    explicit ShortcutTable(Compare compare);

    int Count() const { return int(FEntries.size()); }
    bool Empty() const { return FEntries.empty(); }
    // The binding at index; throws std::out_of_range for a bad position.
    FolderHotKey& operator[](int index) const { return *FEntries.at(std::size_t(index)); }
    const std::string& Path(int index) const { return (*this)[index].Data(); }
    // The position of a binding, -1 when the table no longer holds it.
    int IndexOf(const FolderHotKey* hotKey) const;

    // Inserts before the first entry that does not compare less, so a path
    // equal to existing ones goes before all of them. Returns the position.
    int Add(std::unique_ptr<FolderHotKey> hotKey);
    // Adds many at once, as loading the file does: among equal paths they
    // keep the order given (the file's), ahead of equal entries already
    // there, so a load and a save never reorder shortcuts that share a
    // folder. Sorts once instead of moving the table once per entry.
    void AddAll(std::vector<std::unique_ptr<FolderHotKey>> hotKeys);
    // Removes the entry and hands its binding back; throws std::out_of_range.
    std::unique_ptr<FolderHotKey> Take(int index);
    // Removes the entry and frees its binding, which gives up its key.
    void Delete(int index) { Take(index); }
    void Clear() { FEntries.clear(); }

private:
    Compare FCompare;
    std::vector<std::unique_ptr<FolderHotKey>> FEntries;
};

}  // namespace vantroo
