#pragma once
// The settings file on Windows, replaced atomically, in the encodings of
// SettingsEncoding.h: read as the profile functions read it, written back in
// the encoding it had, or in the ANSI code page, or as UTF-16.

#include <map>

#include "core/Services.h"
#include "platform/win32/SettingsEncoding.h"

namespace vantroo {

// The file's bytes as the core's UTF-8 text, and back (codePage 0: CP_ACP).
DecodedSettings DecodeSettingsText(const std::string& bytes, unsigned codePage = 0);
std::string EncodeSettingsText(const std::string& text, SettingsEncoding read, unsigned codePage = 0);

class Win32FileStorage : public ISettingsStorage {
public:
    // A file another program holds open without sharing (a virus scanner,
    // a backup or sync tool at logon) is waited for a few seconds, less and
    // less often, then taken as unreadable, with the system's reason.
    StoredText ReadText(const std::string& path) override;
    // Writes a new file beside the old one, flushes it and moves it over the
    // old one in one step, in the encoding the file had when it was read. A
    // file its owner made read-only is refused, as a write in place would be.
    void Write(const std::string& path, const std::string& contents) override;
    // Windows' own INI files end their lines with CR LF.
    std::string NewFileLineEnd() const override { return "\r\n"; }

private:
    std::map<std::string, SettingsEncoding> FEncodings;  // of each file as last read
};

// Creates the folder and its missing parents.
bool MakeFolders(const std::wstring& path);

}  // namespace vantroo
