#include "core/TextEncoding.h"

namespace vantroo {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool StartsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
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

// The code point of the sequence at utf8[i], or nullopt when it is not
// valid there; length receives the sequence's length.
std::optional<char32_t> NextCodePoint(std::string_view utf8, std::size_t i, std::size_t& length)
{
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t c = 0;
    char32_t minimum = 0;
    length = 0;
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
    if (length == 0 || i + length > utf8.size())
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    return c;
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

bool StartsWithByteOrderMark(std::string_view bytes)
{
    return StartsWith(bytes, kUtf8Mark) || StartsWith(bytes, kUtf16LeMark) || StartsWith(bytes, kUtf16BeMark);
}

bool IsValidUtf8(std::string_view bytes)
{
    for (std::size_t i = 0, length = 0; i < bytes.size(); i += length) {
        if (!NextCodePoint(bytes, i, length))
            return false;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t length = 0;
        const std::optional<char32_t> c = NextCodePoint(utf8, i, length);
        if (!c) {
            out += u'\xFFFD';
            ++i;
            continue;
        }
        if (*c >= 0x10000) {
            out += char16_t(0xD800 + ((*c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((*c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(*c);
        }
        i += length;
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

MarkedText DecodeMarkedText(std::string_view bytes)
{
    if (StartsWith(bytes, kUtf16LeMark))
        return {Utf16ToUtf8(Utf16Units(bytes.substr(2), false)), MarkedEncoding::Utf16Le};
    if (StartsWith(bytes, kUtf16BeMark))
        return {Utf16ToUtf8(Utf16Units(bytes.substr(2), true)), MarkedEncoding::Utf16Be};
    if (StartsWith(bytes, kUtf8Mark))
        return {std::string(bytes.substr(3)), MarkedEncoding::Utf8};
    return {std::string(bytes), MarkedEncoding::None};
}

std::optional<std::string> EncodeMarkedText(std::string_view text, MarkedEncoding encoding)
{
    switch (encoding) {
    case MarkedEncoding::None:
        if (StartsWithByteOrderMark(text))
            return std::nullopt;
        return std::string(text);
    case MarkedEncoding::Utf8:
        return std::string(kUtf8Mark) + std::string(text);
    case MarkedEncoding::Utf16Le:
    case MarkedEncoding::Utf16Be:
        if (!IsValidUtf8(text))
            return std::nullopt;
        return Utf16Bytes(Utf8ToUtf16(text), encoding == MarkedEncoding::Utf16Be);
    }
    return std::nullopt;
}

}  // namespace vantroo
