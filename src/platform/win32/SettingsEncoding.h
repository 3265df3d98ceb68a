#pragma once
// The settings file's bytes as the core's UTF-8 text, and back, the way
// Windows' private-profile functions read the files users have: ANSI (the
// original program's), UTF-16 with a byte-order mark (Notepad's "Unicode",
// which those functions read and keep), UTF-8 with a mark (earlier Vantroo
// versions), and UTF-8 without one (what Notepad writes today), taken as
// UTF-8 wherever the bytes are valid UTF-8 beyond plain ASCII. Plain C++
// over a code-page converter, so it builds anywhere.
//
// Reading, as the profile functions do: a lone CR ends a line as CR LF does,
// and a NUL ends the text of its line (what follows it up to the line end is
// never seen). Such a line is given a CR LF end and loses its unseen bytes,
// which the system's own writer would drop too.
//
// Writing keeps the file's encoding, whole: a UTF-16 file stays UTF-16 in
// its byte order, a UTF-8 file stays UTF-8 with or without its mark. An ANSI
// file is written in the ANSI code page when that holds the whole text
// exactly (and its bytes would not read back as UTF-8), so the original
// program reads it as before; otherwise, and only then, as UTF-16 LE with
// its mark, which the original program's profile
// functions still read (only the characters its code page lacks come out as
// "?"). Nothing is ever replaced by "?" in the file itself.

#include <optional>
#include <string>
#include <string_view>

#include "core/TextEncoding.h"

namespace vantroo {

enum class SettingsEncoding { Ansi, Utf8, Utf8WithMark, Utf16Le, Utf16Be };

// The system's ANSI code page.
class ICodePage {
public:
    virtual ~ICodePage() = default;
    // The bytes as UTF-8, every byte read as the code page reads it.
    virtual std::string ToUtf8(std::string_view bytes) const = 0;
    // UTF-8 as the code page's bytes; nullopt unless they read back exactly.
    virtual std::optional<std::string> FromUtf8(std::string_view utf8) const = 0;
};

struct DecodedSettings {
    std::string Text;  // UTF-8
    SettingsEncoding Encoding = SettingsEncoding::Ansi;
};

DecodedSettings DecodeSettingsBytes(std::string_view bytes, const ICodePage& ansi);
// read: the encoding the file had when it was read (Ansi for a new file).
std::string EncodeSettingsBytes(std::string_view text, SettingsEncoding read, const ICodePage& ansi);

}  // namespace vantroo
