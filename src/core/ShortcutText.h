#pragma once
// What the list rows and the tray menu's folder items say.

#include <string>
#include <string_view>
#include <vector>

#include "core/ShortcutCommand.h"
#include "core/ShortcutTable.h"

namespace vantroo {

// One folder item of the tray menu.
struct TrayFolderItem {
    std::string Path;  // exactly as stored
    ShortcutCode ShortCut;
    std::string KeyText;  // ShortCutToText(ShortCut), "" for code 0
};

// "<key text>\t<path>", or "(No HotKey)\t<path>". labels may be null.
std::string ShortcutRowText(const ShortcutTable& shortcuts, int index, const IKeyLabels* labels);
std::vector<std::string> ShortcutRows(const ShortcutTable& shortcuts, const IKeyLabels* labels);
// How `vantroo --list` writes its records.
struct ListingFormat {
    // -z: each record ends with a zero byte and its fields are as they are.
    bool ZeroTerminated = false;
    // Which characters a line quotes: \ is a separator on Windows.
    PathStyle Paths = PathStyle::Posix;
};
// A field of a line of the listing: as it is, or, when it holds a control
// character (a tab, a line break...), a double quote, or on Posix a
// backslash, in double quotes with C escapes (\t \n \r \" \\, other control
// characters as three octal digits), as git quotes such paths. So one line is
// one record, and a field that begins with a quote is a quoted one.
std::string QuotedListingField(std::string_view field, PathStyle paths);
// One record of the listing: the fields joined by tabs, then a line break,
// each field quoted as above; with -z, joined by tabs as they are, then a
// zero byte. Every record of one listing has the same fields, and only the
// folder may hold a tab (keys and other texts never do), so a -z reader
// splits at the tabs around the folder. The one place the listing's layout
// is decided: a new field is one more element of fields.
std::string ListingRecord(const std::vector<std::string>& fields, const ListingFormat& format);
// What `vantroo --list` prints: one record per entry, in the table's order:
// the key text (empty for an entry without key), the path, and the key's
// state where it does not work now ("not bound", with its holder where the
// desktop tells; "awaiting approval"; "not known to work"). A line has that
// third field only when it says something; with -z every record has it,
// empty for a key that works.
std::string ShortcutListing(const ShortcutTable& shortcuts, const IKeyLabels* labels,
                            const ListingFormat& format = {});
// The folder and key of every entry, for IdenticalEntry.
FolderKeyPairs FolderKeyPairsOf(const ShortcutTable& shortcuts);
// What a screen reader says for a row: its tab-separated pieces as a list,
// "Ctrl+Alt+D, /home/ada/Documents", with nothing for an empty piece.
std::string SpokenRowText(const std::string& row);
std::vector<TrayFolderItem> TrayFolderItems(const ShortcutTable& shortcuts, const IKeyLabels* labels);

}  // namespace vantroo
