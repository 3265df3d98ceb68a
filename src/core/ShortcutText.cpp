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
    if (shortcut.Status() == KeyStatus::Unknown)
        return ShortCutToText(shortcut.Key(), labels) + " (" + kNotKnownToWorkMark + ")";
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

std::string QuotedListingField(std::string_view field, PathStyle paths)
{
    auto special = [paths](unsigned char c) {
        return c < 0x20 || c == 0x7F || c == '"' || (c == '\\' && paths == PathStyle::Posix);
    };
    bool quote = false;
    for (const char c : field)
        quote = quote || special((unsigned char)c);
    if (!quote)
        return std::string(field);
    std::string quoted = "\"";
    for (const char c : field) {
        switch (c) {
        case '\t': quoted += "\\t"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        default:
            if ((unsigned char)c < 0x20 || (unsigned char)c == 0x7F) {
                const unsigned value = (unsigned char)c;
                quoted += '\\';
                quoted += char('0' + (value >> 6));
                quoted += char('0' + ((value >> 3) & 7));
                quoted += char('0' + (value & 7));
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

std::string ListingRecord(const std::vector<std::string>& fields, const ListingFormat& format)
{
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record += '\t';
        record += format.ZeroTerminated ? fields[i] : QuotedListingField(fields[i], format.Paths);
    }
    record += format.ZeroTerminated ? '\0' : '\n';
    return record;
}

std::string ShortcutListing(const ShortcutTable& shortcuts, const IKeyLabels* labels, const ListingFormat& format)
{
    std::string listing;
    for (int i = 0; i < shortcuts.Count(); ++i) {
        const FolderShortcut& shortcut = shortcuts[i];
        // The key as the desktop binds it, never marked: the mark is the third field.
        std::string key;
        if (shortcut.Key() != 0) {
            const std::string desktop = shortcut.DesktopTrigger();
            key = desktop.empty() ? ShortCutToText(shortcut.Key(), labels) : desktop;
        }
        std::vector<std::string> fields = {key, shortcut.Folder()};
        // Always there for -z, whose reader splits at the tabs around the folder.
        const std::string status = StatusField(shortcut, labels);
        if (!status.empty() || format.ZeroTerminated)
            fields.push_back(status);
        listing += ListingRecord(fields, format);
    }
    return listing;
}

FolderKeyPairs FolderKeyPairsOf(const ShortcutTable& shortcuts)
{
    FolderKeyPairs pairs;
    pairs.reserve(std::size_t(shortcuts.Count()));
    for (int i = 0; i < shortcuts.Count(); ++i)
        pairs.emplace_back(shortcuts.Path(i), shortcuts[i].Key());
    return pairs;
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
