#pragma once
// The settings file on Windows, replaced atomically, in the encodings of
// SettingsEncoding.h: read as the profile functions read it, written back in
// the encoding it had, or in the ANSI code page, or as UTF-16.

#include <map>
#include <set>

#include "core/Services.h"
#include "platform/win32/SettingsEncoding.h"

namespace vantroo {

// The file's bytes as the core's UTF-8 text, and back (codePage 0: CP_ACP).
DecodedSettings DecodeSettingsText(const std::string& bytes, unsigned codePage = 0);
std::string EncodeSettingsText(const std::string& text, SettingsEncoding read, unsigned codePage = 0);

class Win32FileStorage : public ISettingsStorage {
public:
    // A file another program holds open without sharing is waited for a
    // moment, as a virus scanner or a backup holds it, then taken as
    // unreadable.
    std::optional<std::string> Read(const std::string& path) override;
    // Writes a new file beside the old one, flushes it and moves it over the
    // old one in one step, in the encoding the file had when it was read. A
    // file its owner made read-only is refused, as a write in place would be;
    // so is a file that exists but could not be read just before, since the
    // new content would lack what the file holds besides Vantroo's keys.
    void Write(const std::string& path, const std::string& contents) override;
    // Windows' own INI files end their lines with CR LF.
    std::string NewFileLineEnd() const override { return "\r\n"; }
    std::string RootFolder() const override { return "C:\\"; }

private:
    std::map<std::string, SettingsEncoding> FEncodings;  // of each file as last read
    std::set<std::string> FUnreadable;                   // existing, but the last read failed
};

// Creates the folder and its missing parents.
bool MakeFolders(const std::wstring& path);

}  // namespace vantroo
