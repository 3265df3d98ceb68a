#include "core/IniFile.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vantroo {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s)
{
    std::string result(s);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return result;
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

bool HasOuterBlank(std::string_view s)
{
    return !s.empty() && (IsBlank(s.front()) || IsBlank(s.back()));
}

enum class LineKind { Blank, Comment, Header, Key, Other };

// Classifies one line; for a header or key line, name receives its trimmed name.
LineKind Classify(std::string_view text, std::string_view& name)
{
    const std::string_view t = Trim(text);
    if (t.empty())
        return LineKind::Blank;
    if (t.front() == ';' || t.front() == '#')
        return LineKind::Comment;
    if (t.front() == '[') {
        const std::size_t close = t.rfind(']');
        if (close != std::string_view::npos) {
            name = Trim(t.substr(1, close - 1));
            return LineKind::Header;
        }
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return LineKind::Other;
    name = Trim(t.substr(0, eq));
    return LineKind::Key;
}

std::string_view ValueOf(std::string_view keyLine)
{
    std::string_view value = Trim(keyLine.substr(keyLine.find('=') + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// Quotes a value whose outer blanks or quotes reading would otherwise strip,
// or whose last CR would join the line end into a CR LF.
std::string EncodeValue(std::string_view value)
{
    if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back())
                           || value.front() == '"' || value.back() == '"' || value.back() == '\r')) {
        std::string quoted;
        quoted.reserve(value.size() + 2);
        quoted += '"';
        quoted += value;
        quoted += '"';
        return quoted;
    }
    return std::string(value);
}

void CheckSectionName(std::string_view section)
{
    if (HasLineBreak(section) || HasOuterBlank(section))
        throw std::invalid_argument("INI section name cannot be stored: \"" + std::string(section)
                                    + "\" (line break or outer blank)");
}

void CheckKeyName(std::string_view key)
{
    if (key.empty() || HasLineBreak(key) || HasOuterBlank(key)
        || key.find('=') != std::string_view::npos
        || key.front() == ';' || key.front() == '#' || key.front() == '[')
        throw std::invalid_argument("INI key name cannot be stored: \"" + std::string(key) + "\"");
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

IniFile::IniFile(std::string_view text, std::string_view newFileLineEnd) : FNewline(newFileLineEnd)
{
    bool firstEnd = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            line.text = text.substr(pos);
            pos = text.size();
        } else if (lf > pos && text[lf - 1] == '\r') {
            line.text = text.substr(pos, lf - 1 - pos);
            line.end = "\r\n";
            pos = lf + 1;
        } else {
            line.text = text.substr(pos, lf - pos);
            line.end = "\n";
            pos = lf + 1;
        }
        if (firstEnd && !line.end.empty()) {
            FNewline = line.end;
            firstEnd = false;
        }

        std::string_view name;
        switch (Classify(line.text, name)) {
        case LineKind::Header: {
            Section section;
            section.id = Lower(name);
            section.header = std::move(line);
            FSectionIndex.try_emplace(section.id, FSections.size());
            FSections.push_back(std::move(section));
            continue;
        }
        case LineKind::Key:
            if (!FSections.empty()) {
                Section& section = FSections.back();
                section.keys.try_emplace(Lower(name), section.body.size());
                section.keyEnd = section.body.size() + 1;
            }
            break;
        default:
            break;
        }
        if (FSections.empty())
            FPreamble.push_back(std::move(line));
        else
            FSections.back().body.push_back(std::move(line));
    }
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const
{
    const auto it = FSectionIndex.find(Lower(section));
    return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

std::optional<std::string> IniFile::ReadString(std::string_view section, std::string_view key) const
{
    const Section* s = FindSection(section);
    if (s == nullptr)
        return std::nullopt;
    const auto it = s->keys.find(Lower(key));
    if (it == s->keys.end())
        return std::nullopt;
    return std::string(ValueOf(s->body[it->second].text));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const
{
    std::optional<std::string> value = ReadString(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const
{
    const std::optional<std::string> value = ReadString(section, key);
    return value ? ParseInteger(*value, defaultValue) : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

IniFile::Line& IniFile::LastLine()
{
    if (!FSections.empty()) {
        Section& last = FSections.back();
        return last.body.empty() ? last.header : last.body.back();
    }
    return FPreamble.back();
}

void IniFile::EndLine(Line& line)
{
    if (!line.end.empty())
        return;
    // A line ending in CR followed by LF alone would read as a CR LF end and
    // lose its CR; CR LF after it keeps it.
    line.end = !line.text.empty() && line.text.back() == '\r' ? "\r\n" : FNewline;
    TakeNewlineFromFirstLine();
}

bool IniFile::Empty() const
{
    return FSections.empty() && FPreamble.empty();
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // Check everything first, so bad input leaves the file as it was.
    CheckSectionName(section);
    CheckKeyName(key);
    if (value.find('\n') != std::string_view::npos)
        throw std::invalid_argument("INI value cannot hold a line break (key \"" + std::string(key)
                                    + "\")");

    std::string text;
    text.reserve(key.size() + value.size() + 3);
    text += key;
    text += '=';
    text += EncodeValue(value);

    std::string sectionId = Lower(section);
    auto found = FSectionIndex.find(sectionId);
    if (found == FSectionIndex.end()) {
        if (!Empty()) {
            Line& last = LastLine();
            EndLine(last);
            if (!Trim(last.text).empty()) {
                if (FSections.empty())
                    FPreamble.push_back({"", FNewline});
                else
                    FSections.back().body.push_back({"", FNewline});
            }
        }
        Section created;
        created.header = {"[" + std::string(section) + "]", FNewline};
        created.id = sectionId;
        found = FSectionIndex.emplace(std::move(sectionId), FSections.size()).first;
        FSections.push_back(std::move(created));
    }
    Section& s = FSections[found->second];

    std::string keyId = Lower(key);
    const auto existing = s.keys.find(keyId);
    if (existing != s.keys.end()) {
        s.body[existing->second].text = std::move(text);
        return;
    }

    const std::size_t at = NewKeyPosition(s);
    Line& before = at == 0 ? s.header : s.body[at - 1];
    EndLine(before);
    s.body.insert(s.body.begin() + std::ptrdiff_t(at), Line{std::move(text), FNewline});
    s.keys.emplace(std::move(keyId), at);
    s.keyEnd = at + 1;
}

std::vector<std::string> IniFile::KeyNames(std::string_view section) const
{
    std::vector<std::pair<std::size_t, std::string>> lines;
    if (const Section* s = FindSection(section)) {
        for (const auto& [id, line] : s->keys) {
            std::string_view name;
            Classify(s->body[line].text, name);
            lines.emplace_back(line, std::string(name));
        }
    }
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> names;
    names.reserve(lines.size());
    for (auto& line : lines)
        names.push_back(std::move(line.second));
    return names;
}

void IniFile::IndexKeys(Section& section)
{
    section.keys.clear();
    section.keyEnd = 0;
    for (std::size_t i = 0; i < section.body.size(); ++i) {
        std::string_view name;
        if (Classify(section.body[i].text, name) == LineKind::Key) {
            section.keys.try_emplace(Lower(name), i);
            section.keyEnd = i + 1;
        }
    }
}

std::size_t IniFile::NewKeyPosition(const Section& section)
{
    // After the last key line, ahead of the section's trailing blank lines
    // and comments; a section without keys takes it after its last non-blank
    // line, so a comment under the header stays there.
    std::size_t at = section.keyEnd;
    if (at == 0) {
        at = section.body.size();
        while (at > 0 && Trim(section.body[at - 1].text).empty())
            --at;
    }
    return at;
}

void IniFile::ReindexSections()
{
    FSectionIndex.clear();
    for (std::size_t i = 0; i < FSections.size(); ++i)
        FSectionIndex.try_emplace(FSections[i].id, i);
    TakeNewlineFromFirstLine();
}

void IniFile::ReplaceKeys(std::string_view section, const std::function<bool(std::string_view)>& own,
                          const std::vector<std::pair<std::string, std::string>>& keys)
{
    CheckSectionName(section);
    std::vector<std::string> lines;
    lines.reserve(keys.size());
    for (const auto& [key, value] : keys) {
        CheckKeyName(key);
        if (value.find('\n') != std::string::npos)
            throw std::invalid_argument("INI value cannot hold a line break (key \"" + key + "\")");
        lines.push_back(key + "=" + EncodeValue(value));
    }

    const std::string id = Lower(section);
    std::optional<std::size_t> first;  // where the first claimed key of the first section stood
    bool firstSection = true;
    bool emptied = false;
    for (Section& s : FSections) {
        if (s.id != id)
            continue;
        std::vector<Line> kept;
        kept.reserve(s.body.size());
        for (Line& line : s.body) {
            std::string_view name;
            if (Classify(line.text, name) == LineKind::Key && own(Lower(name))) {
                if (firstSection && !first)
                    first = kept.size();
                continue;
            }
            kept.push_back(std::move(line));
        }
        s.body = std::move(kept);
        IndexKeys(s);
        firstSection = false;
        emptied = emptied || std::all_of(s.body.begin(), s.body.end(),
                                         [](const Line& line) { return Trim(line.text).empty(); });
    }

    if (!lines.empty()) {
        auto found = FSectionIndex.find(id);
        if (found == FSectionIndex.end()) {
            // A new section at the end, as WriteString makes it.
            WriteString(section, keys.front().first, keys.front().second);
            found = FSectionIndex.find(id);
            lines.erase(lines.begin());
            first = FSections[found->second].body.size();
        }
        Section& s = FSections[found->second];
        const std::size_t at = first ? *first : NewKeyPosition(s);
        EndLine(at == 0 ? s.header : s.body[at - 1]);
        std::vector<Line> inserted;
        inserted.reserve(lines.size());
        for (std::string& text : lines)
            inserted.push_back({std::move(text), FNewline});
        s.body.insert(s.body.begin() + std::ptrdiff_t(at), std::make_move_iterator(inserted.begin()),
                      std::make_move_iterator(inserted.end()));
        IndexKeys(s);
    }

    if (emptied) {
        std::erase_if(FSections, [&id](const Section& s) {
            return s.id == id && std::all_of(s.body.begin(), s.body.end(),
                                             [](const Line& line) { return Trim(line.text).empty(); });
        });
        ReindexSections();
    }
}

void IniFile::WriteUnsigned(std::string_view section, std::string_view key, std::uint32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::EraseSection(std::string_view section)
{
    const std::string id = Lower(section);
    if (FSectionIndex.find(id) == FSectionIndex.end())
        return;
    // Every section of that name goes: a duplicate left behind would shadow
    // the section written afresh at the end of the file.
    std::erase_if(FSections, [&id](const Section& s) { return s.id == id; });
    ReindexSections();
}

void IniFile::TakeNewlineFromFirstLine()
{
    // The file's line end is that of its first line that has one, as reading
    // the file again will find it; so saving a second time gives the same text.
    const auto firstEnd = [](const std::vector<Line>& lines) -> const std::string* {
        for (const Line& line : lines)
            if (!line.end.empty())
                return &line.end;
        return nullptr;
    };
    const std::string* end = firstEnd(FPreamble);
    for (std::size_t i = 0; !end && i < FSections.size(); ++i)
        end = FSections[i].header.end.empty() ? firstEnd(FSections[i].body) : &FSections[i].header.end;
    if (end)
        FNewline = *end;
}

std::string IniFile::Text() const
{
    std::size_t size = 0;
    const auto measure = [&size](const Line& line) { size += line.text.size() + line.end.size(); };
    std::for_each(FPreamble.begin(), FPreamble.end(), measure);
    for (const Section& s : FSections) {
        measure(s.header);
        std::for_each(s.body.begin(), s.body.end(), measure);
    }

    std::string text;
    text.reserve(size);
    const auto append = [&text](const Line& line) {
        text += line.text;
        text += line.end;
    };
    std::for_each(FPreamble.begin(), FPreamble.end(), append);
    for (const Section& s : FSections) {
        append(s.header);
        std::for_each(s.body.begin(), s.body.end(), append);
    }
    return text;
}

std::int32_t ParseInteger(std::string_view text, std::int32_t defaultValue)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size())
        return defaultValue;

    if (hex) {
        std::uint32_t value = 0;
        int significant = 0;
        for (; i < text.size(); ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0)
                return defaultValue;
            if (significant > 0 || digit != 0)
                ++significant;
            if (significant > 8)
                return defaultValue;
            value = (value << 4) | std::uint32_t(digit);
        }
        // Taken as a 32-bit pattern; the sign negates modulo 2^32.
        return std::int32_t(negative ? 0u - value : value);
    }

    // Accumulate the magnitude, giving up once it leaves the int32 range.
    const std::uint32_t limit = negative ? 2147483648u : 2147483647u;
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return defaultValue;
        const std::uint32_t digit = std::uint32_t(c - '0');
        if (value > (limit - digit) / 10)
            return defaultValue;
        value = value * 10 + digit;
    }
    return std::int32_t(negative ? 0u - value : value);
}

}  // namespace vantroo
