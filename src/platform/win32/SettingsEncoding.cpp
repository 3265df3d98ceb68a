#include "platform/win32/SettingsEncoding.h"

namespace vantroo {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool StartsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

bool StartsWithAnyMark(std::string_view bytes)
{
    return StartsWith(bytes, kUtf8Mark) || StartsWith(bytes, kUtf16LeMark) || StartsWith(bytes, kUtf16BeMark);
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Blanks the profile functions trim at either end of a line besides the
// blank and the tab: vertical tab, form feed and the end-of-file mark of old
// editors (Ctrl+Z).
bool IsOddBlank(char c)
{
    return c == '\v' || c == '\f' || c == '\x1A';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || IsOddBlank(c);
}

// One line as the profile functions see it: up to its first NUL, without the
// odd blanks of its outer runs of blanks.
void AppendLine(std::string& out, std::string_view line)
{
    line = line.substr(0, line.find('\0'));
    std::size_t begin = 0;
    while (begin < line.size() && IsBlank(line[begin]))
        ++begin;
    std::size_t end = line.size();
    while (end > begin && IsBlank(line[end - 1]))
        --end;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if ((i < begin || i >= end) && IsOddBlank(line[i]))
            continue;
        out += line[i];
    }
}

std::string AsProfileFunctionsReadIt(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            AppendLine(out, text.substr(pos));
            break;
        }
        AppendLine(out, text.substr(pos, end - pos));
        if (text[end] == '\n') {
            out += '\n';
            pos = end + 1;
        } else {
            // CR LF as it is; a lone CR becomes one.
            out += "\r\n";
            pos = end + 1 + (end + 1 < text.size() && text[end + 1] == '\n' ? 1 : 0);
        }
    }
    return out;
}

std::u16string Utf16Units(std::string_view bytes, bool bigEndian)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = unsigned(static_cast<unsigned char>(bytes[i]));
        const auto second = unsigned(static_cast<unsigned char>(bytes[i + 1]));
        units.push_back(char16_t(bigEndian ? (first << 8) | second : (second << 8) | first));
    }
    return units;
}

std::string Utf16Bytes(std::u16string_view units, bool bigEndian)
{
    std::string bytes;
    bytes.reserve(units.size() * 2 + 2);
    bytes += bigEndian ? kUtf16BeMark : kUtf16LeMark;
    for (const char16_t unit : units) {
        const char high = char(unit >> 8);
        const char low = char(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            c = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            c = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            c = lead & 0x07;
            minimum = 0x10000;
        }
        bool valid = length > 0 && i + std::size_t(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + std::size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        valid = valid && c >= minimum && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (!valid) {
            out += u'\xFFFD';
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += std::size_t(length);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] < 0xE000) {
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            AppendUtf8(out, 0xFFFD);  // a lone surrogate has no UTF-8 form
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

DecodedSettings DecodeSettingsBytes(std::string_view bytes, const ICodePage& ansi)
{
    DecodedSettings decoded;
    std::string text;
    if (StartsWith(bytes, kUtf16LeMark)) {
        decoded.Encoding = SettingsEncoding::Utf16Le;
        text = Utf16ToUtf8(Utf16Units(bytes.substr(2), false));
    } else if (StartsWith(bytes, kUtf16BeMark)) {
        decoded.Encoding = SettingsEncoding::Utf16Be;
        text = Utf16ToUtf8(Utf16Units(bytes.substr(2), true));
    } else if (StartsWith(bytes, kUtf8Mark)) {
        decoded.Encoding = SettingsEncoding::Utf8;
        text = Utf16ToUtf8(Utf8ToUtf16(bytes.substr(3)));
    } else {
        text = ansi.ToUtf8(bytes);
    }
    decoded.Text = AsProfileFunctionsReadIt(text);
    return decoded;
}

std::string EncodeSettingsBytes(std::string_view text, SettingsEncoding read, const ICodePage& ansi)
{
    if (read == SettingsEncoding::Utf16Be)
        return Utf16Bytes(Utf8ToUtf16(text), true);
    if (read != SettingsEncoding::Utf16Le) {
        // ANSI bytes that begin like a mark would be read as another encoding.
        if (auto bytes = ansi.FromUtf8(text); bytes && !StartsWithAnyMark(*bytes))
            return *bytes;
    }
    return Utf16Bytes(Utf8ToUtf16(text), false);
}

}  // namespace vantroo
