#pragma once
// The encodings a settings file may come in on any platform, told apart by
// their byte-order mark: UTF-8 with a mark (what some editors write), UTF-16
// in either byte order with its mark (Notepad's "Unicode", and what the
// Windows build writes once a path leaves the ANSI code page). Plain C++, so
// every platform reads the same file the same way.

#include <optional>
#include <string>
#include <string_view>

namespace vantroo {

enum class MarkedEncoding { None, Utf8, Utf16Le, Utf16Be };

struct MarkedText {
    std::string Text;  // without its mark; UTF-8 for the UTF-16 forms
    MarkedEncoding Encoding = MarkedEncoding::None;
};

// Strips a UTF-8 mark and decodes UTF-16 behind its mark; any other bytes are
// returned as they are, with MarkedEncoding::None.
MarkedText DecodeMarkedText(std::string_view bytes);
// The text in encoding, with its mark. nullopt when the text cannot be held
// there exactly: UTF-16 needs valid UTF-8; without a mark, text that begins
// like a mark would read back as another encoding.
std::optional<std::string> EncodeMarkedText(std::string_view text, MarkedEncoding encoding);

bool IsValidUtf8(std::string_view bytes);
// UTF-8 to UTF-16 code units and back; what is not valid becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
bool StartsWithByteOrderMark(std::string_view bytes);

}  // namespace vantroo
