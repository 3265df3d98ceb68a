#include "platform/win32/SettingsEncoding.h"

namespace vantroo {

namespace {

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

bool BeyondAscii(std::string_view bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

}  // namespace

DecodedSettings DecodeSettingsBytes(std::string_view bytes, const ICodePage& ansi)
{
    DecodedSettings decoded;
    std::string text;
    MarkedText marked = DecodeMarkedText(bytes);
    switch (marked.Encoding) {
    case MarkedEncoding::Utf16Le:
        decoded.Encoding = SettingsEncoding::Utf16Le;
        text = std::move(marked.Text);
        break;
    case MarkedEncoding::Utf16Be:
        decoded.Encoding = SettingsEncoding::Utf16Be;
        text = std::move(marked.Text);
        break;
    case MarkedEncoding::Utf8:
        decoded.Encoding = SettingsEncoding::Utf8WithMark;
        text = Utf16ToUtf8(Utf8ToUtf16(marked.Text));
        break;
    case MarkedEncoding::None:
        // Text in a code page rarely forms valid UTF-8 sequences; pure ASCII
        // is the same either way and stays ANSI.
        if (BeyondAscii(bytes) && IsValidUtf8(bytes)) {
            decoded.Encoding = SettingsEncoding::Utf8;
            text = std::string(bytes);
        } else {
            text = ansi.ToUtf8(bytes);
        }
        break;
    }
    decoded.Text = AsProfileFunctionsReadIt(text);
    return decoded;
}

std::string EncodeSettingsBytes(std::string_view text, SettingsEncoding read, const ICodePage& ansi)
{
    switch (read) {
    case SettingsEncoding::Utf16Be:
        return *EncodeMarkedText(Utf16ToUtf8(Utf8ToUtf16(text)), MarkedEncoding::Utf16Be);
    case SettingsEncoding::Utf16Le:
        break;
    case SettingsEncoding::Utf8WithMark:
        return *EncodeMarkedText(text, MarkedEncoding::Utf8);
    case SettingsEncoding::Utf8:
        // Text that begins like a mark keeps that beginning behind a mark.
        if (auto bytes = EncodeMarkedText(text, MarkedEncoding::None))
            return *bytes;
        return *EncodeMarkedText(text, MarkedEncoding::Utf8);
    case SettingsEncoding::Ansi:
        // ANSI bytes that begin like a mark, or that form UTF-8, would be
        // read back as another encoding.
        if (auto bytes = ansi.FromUtf8(text);
            bytes && !StartsWithByteOrderMark(*bytes) && !(BeyondAscii(*bytes) && IsValidUtf8(*bytes)))
            return *bytes;
        break;
    }
    return *EncodeMarkedText(Utf16ToUtf8(Utf8ToUtf16(text)), MarkedEncoding::Utf16Le);
}

}  // namespace vantroo
