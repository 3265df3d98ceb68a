#pragma once
// The sorted table of folder shortcuts.
// Position i is row i of the list, item i of the tray menu and index i in
// the settings file.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/FolderShortcut.h"

namespace vantroo {

class ShortcutTable {
public:
    // Three-way comparison of two paths: negative, zero or positive.
    using Compare = std::function<int(const std::string&, const std::string&)>;

    explicit ShortcutTable(Compare compare);

    int Count() const { return int(FEntries.size()); }
    bool Empty() const { return FEntries.empty(); }
    // The shortcut at index; throws std::out_of_range for a bad position.
    FolderShortcut& operator[](int index) const { return *FEntries.at(std::size_t(index)); }
    const std::string& Path(int index) const { return (*this)[index].Folder(); }
    // The position of a shortcut, -1 when the table no longer holds it.
    int IndexOf(const FolderShortcut* shortcut) const;

    // Inserts before the first entry that does not compare less, so a path
    // equal to existing ones goes before all of them. Returns the position.
    int Add(std::unique_ptr<FolderShortcut> shortcut);
    // Adds many at once, in order among equal paths as they come (the
    // file's order), without moving the table once per entry.
    void AddAll(std::vector<std::unique_ptr<FolderShortcut>> shortcuts);
    // Removes the entry and hands it back; throws std::out_of_range.
    std::unique_ptr<FolderShortcut> Take(int index);
    // Removes the entry.
    void Delete(int index) { Take(index); }
    void Clear() { FEntries.clear(); }

private:
    Compare FCompare;
    std::vector<std::unique_ptr<FolderShortcut>> FEntries;
};

}  // namespace vantroo
