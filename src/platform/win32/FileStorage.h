#pragma once
// The settings file on Windows, replaced atomically, in the encoding rule
// below.
//
// Encoding: the original program's files are in the ANSI code page, and
// Vantroo reads a file without a byte-order mark that way. It writes the ANSI
// code page whenever that holds the whole text exactly, so a file with only
// ANSI paths stays readable by the original; a text the code page cannot
// hold (a path with letters of another script) is written as UTF-8 behind a
// byte-order mark, and read back as such. No path is ever replaced by "?".

#include "core/Services.h"

namespace vantroo {

inline constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";

// The file's bytes as the core's UTF-8 text, and back (codePage 0: CP_ACP).
std::string DecodeSettingsText(const std::string& bytes, unsigned codePage = 0);
std::string EncodeSettingsText(const std::string& text, unsigned codePage = 0);

class Win32FileStorage : public ISettingsStorage {
public:
    std::optional<std::string> Read(const std::string& path) override;
    // Writes a new file beside the old one, flushes it and moves it over the
    // old one in one step. A file its owner made read-only is refused, as a
    // write in place would be.
    void Write(const std::string& path, const std::string& contents) override;
    // Windows' own INI files end their lines with CR LF.
    std::string NewFileLineEnd() const override { return "\r\n"; }
};

// Creates the folder and its missing parents.
bool MakeFolders(const std::wstring& path);

}  // namespace vantroo
