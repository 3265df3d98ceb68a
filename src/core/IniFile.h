#pragma once
// The settings file format: an INI text edited in memory, with the semantics
// of the Windows private-profile functions, so files stay interchangeable.
//
// - Section and key names match without regard to ASCII case; the first of
//   duplicate sections or keys is the one read and written.
// - Writing a key replaces its line where it stands; a new key goes after the
//   last key line of its section; a new section is appended at the end.
// - Every line Vantroo does not write (foreign sections and keys, comments,
//   blank lines, odd spacing) is kept byte for byte.
// - LF and CRLF line ends are read; new lines take the file's own line end,
//   the end of its first line, or the platform's when the file has none yet.
// - Reading trims blanks around names and values and strips one pair of
//   enclosing double quotes from a value; writing quotes a value that would
//   otherwise lose its outer blanks or quotes on reading.
// - Text before the first section header belongs to no section.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantroo {

class IniFile {
public:
    IniFile() = default;
    // newFileLineEnd: the line end of new lines when text has no line end yet.
    explicit IniFile(std::string_view text, std::string_view newFileLineEnd = "\n");

    // The value of the key, or nullopt when the section or key is missing.
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Integer value by ParseInteger; missing or malformed gives defaultValue.
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    // Any non-zero integer is true; missing or malformed gives defaultValue.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // A line holds one value, so a value with LF cannot be stored (a Linux
    // path may contain one): std::invalid_argument, and the file is left as it
    // was; the caller decides what to do. So are names that would not read
    // back as given: a section or key with a line break or outer blanks, an
    // empty key, or a key holding "=" or starting with ";", "#" or "[".
    // A CR in a value is stored as it is, since reading keeps it (only CR LF
    // ends a line): every value read from a file can be written back.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteUnsigned(std::string_view section, std::string_view key, std::uint32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Removes the section's header and every line up to the next section.
    // Duplicates of the section go too, so none of them shadows the section
    // when it is written afresh. Removing a section that does not exist does
    // nothing.
    void EraseSection(std::string_view section);

    // The names of the section's keys as they stand in the file, in file
    // order, the first of duplicates only.
    std::vector<std::string> KeyNames(std::string_view section) const;

    // Rewrites the keys whose names own() claims (given lower-case names),
    // leaving every other line where it is: each such key line goes, in
    // every section of that name, and keys are written, in this order, into
    // the first one, where its first claimed key stood, else where a new key
    // goes. A section left without anything but blank lines goes; a missing
    // one is appended when there are keys to write. Names and values are
    // checked as by WriteString before anything changes.
    void ReplaceKeys(std::string_view section, const std::function<bool(std::string_view)>& own,
                     const std::vector<std::pair<std::string, std::string>>& keys);

    // The whole file as text.
    std::string Text() const;

private:
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\n", "\r\n" or "" for a last line without one
    };
    struct Section {
        std::string id;  // lower-case name
        Line header;
        std::vector<Line> body;  // every line up to the next header
        // First line of each key, by lower-case name. New keys are inserted at
        // keyEnd, after every key line, so these indexes never move.
        std::unordered_map<std::string, std::size_t> keys;
        std::size_t keyEnd = 0;  // one past the last key line; 0 without keys
    };

    const Section* FindSection(std::string_view section) const;
    // Rebuilds the section's key index from its lines.
    static void IndexKeys(Section& section);
    // Where a new key of the section goes.
    static std::size_t NewKeyPosition(const Section& section);
    void ReindexSections();
    // Gives a last line the line end it lacks before a line follows it.
    void EndLine(Line& line);
    void TakeNewlineFromFirstLine();
    Line& LastLine();
    bool Empty() const;

    std::vector<Line> FPreamble;  // lines before the first header
    std::vector<Section> FSections;
    std::unordered_map<std::string, std::size_t> FSectionIndex;  // first of each name
    std::string FNewline = "\n";
};

// Reads a signed 32-bit integer: optional leading blanks, at most one sign,
// then decimal digits within the signed 32-bit range, or at most eight
// significant hexadecimal digits after "$", "x", "X", "0x" or "0X", taken as a
// 32-bit pattern; nothing may follow. Anything else gives defaultValue.
std::int32_t ParseInteger(std::string_view text, std::int32_t defaultValue);

}  // namespace vantroo
