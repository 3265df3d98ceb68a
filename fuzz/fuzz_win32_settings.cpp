// The Windows settings file's decoding and encoding (SettingsEncoding), built
// for this machine over a Windows-1252 table that behaves as the system's
// converter does (the five bytes 1252 leaves undefined map to the C1
// controls and back).
//
// For any file: the text handed to the core is valid UTF-8 without NUL or
// lone CR; saving it gives bytes that read back as the same text, in the
// encoding the file had (UTF-16 in its order, UTF-8 with or without its
// mark), except that an ANSI file becomes UTF-16 LE where ANSI cannot hold
// the text or its bytes would read back as UTF-8 or a mark; a second save
// gives the same bytes; and an ANSI file whose text ANSI holds stays ANSI,
// byte for byte, so the original program reads it as before.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/win32/SettingsEncoding.h"

namespace {

using vantroo::SettingsEncoding;

constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t FromByte(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHigh1252[byte - 0x80] : char16_t(byte);
}

class Windows1252 : public vantroo::ICodePage {
public:
    std::string ToUtf8(std::string_view bytes) const override
    {
        std::u16string units;
        for (const char c : bytes)
            units += FromByte(static_cast<unsigned char>(c));
        return vantroo::Utf16ToUtf8(units);
    }
    std::optional<std::string> FromUtf8(std::string_view utf8) const override
    {
        std::string bytes;
        for (const char16_t unit : vantroo::Utf8ToUtf16(utf8)) {
            const int byte = FByteOf[unit];
            if (byte < 0)
                return std::nullopt;
            bytes += char(byte);
        }
        return bytes;
    }

    Windows1252()
    {
        for (int& byte : FByteOf)
            byte = -1;
        for (int b = 0; b < 256; ++b)
            FByteOf[FromByte(static_cast<unsigned char>(b))] = b;
    }

private:
    int FByteOf[0x10000];
};

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Every byte from 0x80 up.
const std::string& HighBytes()
{
    static const std::string bytes = [] {
        std::string b;
        for (int c = 0x80; c < 0x100; ++c)
            b += char(c);
        return b;
    }();
    return bytes;
}

bool ValidUtf8(const std::string& text)
{
    // The U+FFFD the decoders put in are themselves valid; re-decoding
    // valid text gives it back unchanged.
    return vantroo::Utf16ToUtf8(vantroo::Utf8ToUtf16(text)) == text;
}

bool NoNulNorLoneCr(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0')
            return false;
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Windows1252 ansi;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const vantroo::DecodedSettings read = vantroo::DecodeSettingsBytes(bytes, ansi);
    Require(ValidUtf8(read.Text));
    Require(NoNulNorLoneCr(read.Text));

    const std::string saved = vantroo::EncodeSettingsBytes(read.Text, read.Encoding, ansi);
    const vantroo::DecodedSettings reread = vantroo::DecodeSettingsBytes(saved, ansi);
    Require(reread.Text == read.Text);
    switch (read.Encoding) {
    case SettingsEncoding::Utf16Le:
    case SettingsEncoding::Utf16Be:
    case SettingsEncoding::Utf8WithMark:
        Require(reread.Encoding == read.Encoding);
        break;
    case SettingsEncoding::Utf8:
        // Text that lost every byte beyond ASCII to a NUL reads as ANSI, the
        // same bytes; one that begins like a mark keeps it behind a mark.
        Require(reread.Encoding == SettingsEncoding::Utf8 || reread.Encoding == SettingsEncoding::Ansi ||
                reread.Encoding == SettingsEncoding::Utf8WithMark);
        if (reread.Encoding != SettingsEncoding::Utf8WithMark)
            Require(saved == read.Text);
        break;
    case SettingsEncoding::Ansi: {
        const auto asAnsi = ansi.FromUtf8(read.Text);
        const auto startsWith = [&](std::string_view mark) { return asAnsi->rfind(mark, 0) == 0; };
        const bool markLike = asAnsi && (startsWith("\xFF\xFE") || startsWith("\xFE\xFF") ||
                                         startsWith("\xEF\xBB\xBF"));
        const bool utf8Like = asAnsi && vantroo::IsValidUtf8(*asAnsi) &&
                              asAnsi->find_first_of(std::string(HighBytes())) != std::string::npos;
        Require(reread.Encoding ==
                (asAnsi && !markLike && !utf8Like ? SettingsEncoding::Ansi : SettingsEncoding::Utf16Le));
        if (reread.Encoding == SettingsEncoding::Ansi)
            Require(saved == *asAnsi);
        break;
    }
    }
    Require(vantroo::EncodeSettingsBytes(reread.Text, reread.Encoding, ansi) == saved);
    return 0;
}
