// The settings file as Windows users have it: its encodings, read as the
// system's own profile functions (GetPrivateProfileString, Wine's here) read
// the same bytes, and written back in a form those functions, and so the
// original program, still read; and a file another program holds.

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <thread>
#include <vector>

#include "core/IniFile.h"
#include "core/SettingsFile.h"
#include "platform/win32/FileStorage.h"
#include "platform/win32/Text.h"

#include "Fakes.h"
#include "TempFiles.h"

namespace vantroo {
namespace {

constexpr unsigned kWestern = 1252;
const std::string kUmlautUtf8 = "C:\\M\xC3\xBCll";
const std::string kUmlautAnsi = "C:\\M\xFCll";
const std::string kCyrillicUtf8 = "C:\\\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5";

std::string Utf16Le(const std::string& utf8)
{
    const std::wstring wide = Widen(utf8);
    return "\xFF\xFE" + std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

std::string Utf16Be(const std::string& utf8)
{
    std::string bytes = "\xFE\xFF";
    for (const wchar_t c : Widen(utf8)) {
        bytes += char(c >> 8);
        bytes += char(c & 0xFF);
    }
    return bytes;
}

TEST(SettingsEncoding, EachEncodingIsReadAndWrittenBackSoNothingIsLost)
{
    using E = SettingsEncoding;
    const std::string umlautLine = "0Path=" + kUmlautUtf8 + "\r\n";
    const std::string cyrillicLine = "0Path=" + kCyrillicUtf8 + "\r\n";
    struct Case {
        const char* what;
        std::string bytes;      // the file as found
        std::string text;       // as the core reads it
        E encoding;             // as recognised
        std::string writeBack;  // the same text saved again
    } cases[] = {
        {"ANSI", "[S]\r\n0Path=" + kUmlautAnsi + "\r\n", "[S]\r\n" + umlautLine, E::Ansi,
         "[S]\r\n0Path=" + kUmlautAnsi + "\r\n"},
        {"UTF-8 with its mark stays so", "\xEF\xBB\xBF" + umlautLine, umlautLine, E::Utf8WithMark,
         "\xEF\xBB\xBF" + umlautLine},
        {"UTF-8 with its mark, beyond ANSI", "\xEF\xBB\xBF" + cyrillicLine, cyrillicLine, E::Utf8WithMark,
         "\xEF\xBB\xBF" + cyrillicLine},
        {"UTF-8 without a mark, as Notepad writes it", umlautLine, umlautLine, E::Utf8, umlautLine},
        {"bytes that are no UTF-8 are ANSI", "0Path=C:\\\xC3(\r\n", "0Path=C:\\\xC3\x83(\r\n", E::Ansi,
         "0Path=C:\\\xC3(\r\n"},
        {"plain ASCII is ANSI", "[S]\r\nk=1\r\n", "[S]\r\nk=1\r\n", E::Ansi, "[S]\r\nk=1\r\n"},
        {"Notepad's Unicode stays Unicode", Utf16Le(umlautLine), umlautLine, E::Utf16Le, Utf16Le(umlautLine)},
        {"UTF-16 big-endian stays so", Utf16Be(cyrillicLine), cyrillicLine, E::Utf16Be, Utf16Be(cyrillicLine)},
        {"lone CRs end lines", "[S]\r0Path=a\rb\r\n", "[S]\r\n0Path=a\r\nb\r\n", E::Ansi, "[S]\r\n0Path=a\r\nb\r\n"},
        {"a NUL ends its line's text", std::string("[S]\r\n0Path=C:\\a\0junk\r\nk=1\r\n", 27),
         "[S]\r\n0Path=C:\\a\r\nk=1\r\n", E::Ansi, "[S]\r\n0Path=C:\\a\r\nk=1\r\n"},
        {"Ctrl+Z of old editors", "[S]\r\nCount=1\x1A\r\n\x1A", "[S]\r\nCount=1\r\n", E::Ansi,
         "[S]\r\nCount=1\r\n"},
        {"an odd last byte of UTF-16", Utf16Le("k=1") + "\x00", "k=1", E::Utf16Le, Utf16Le("k=1")},
        {"empty", "", "", E::Ansi, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedSettings decoded = DecodeSettingsText(c.bytes, kWestern);
        EXPECT_EQ(decoded.Text, c.text);
        EXPECT_EQ(decoded.Encoding, c.encoding);
        EXPECT_EQ(EncodeSettingsText(decoded.Text, decoded.Encoding, kWestern), c.writeBack);
        // What is written reads back as the same text.
        EXPECT_EQ(DecodeSettingsText(c.writeBack, kWestern).Text, c.text);
    }
    // Text whose ANSI bytes would begin like a mark ("ÿþ" is FF FE) is not
    // written as ANSI: it would read back as another encoding.
    EXPECT_EQ(EncodeSettingsText("\xC3\xBF\xC3\xBE[x]", E::Ansi, kWestern), Utf16Le("\xC3\xBF\xC3\xBE[x]"));
    // Nor is text whose ANSI bytes would form UTF-8 (C3 BC, "A-tilde and
    // one quarter" in 1252, is u-umlaut in UTF-8): it would read back as
    // other characters.
    EXPECT_EQ(EncodeSettingsText("k=\xC3\x83\xC2\xBC", E::Ansi, kWestern), Utf16Le("k=\xC3\x83\xC2\xBC"));
}

TEST(SettingsEncoding, EveryCharacterOfAnAnsiLineComesBackAsTheSameByte)
{
    // The original program's file may hold any byte its code page has,
    // including the few 1252 leaves undefined.
    std::string bytes = "k=\t";
    for (int c = 0x20; c < 256; ++c)
        bytes.push_back(char(c));
    const DecodedSettings decoded = DecodeSettingsText(bytes, kWestern);
    EXPECT_EQ(decoded.Encoding, SettingsEncoding::Ansi);
    EXPECT_EQ(EncodeSettingsText(decoded.Text, decoded.Encoding, kWestern), bytes);
}

// The value the system's profile functions give, as UTF-8; nullopt for a
// missing key.
std::optional<std::string> SystemValue(const std::string& file, const char* section, const char* key)
{
    wchar_t value[4096];
    const DWORD n = ::GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), L"\x1F", value, 4096,
                                               Widen(file).c_str());
    if (n == 1 && value[0] == L'\x1F')
        return std::nullopt;
    return Narrow(std::wstring_view(value, n));
}

// The paths the original program gets through the ANSI functions.
std::multiset<std::string> OriginalProgramsPaths(const std::string& file)
{
    const std::string name = ToCodePage(file, CP_ACP).value_or(file);
    std::multiset<std::string> paths;
    for (const char* key : {"0Path", "1Path"}) {
        char value[4096];
        const DWORD n = ::GetPrivateProfileStringA("Shortcuts", key, "", value, 4096, name.c_str());
        paths.insert(std::string(value, n));
    }
    return paths;
}

// The shortcuts to write, in their order.
struct Table {
    std::vector<StoredShortcut> Entries;
    void Add(const std::string& path, ShortcutCode key) { Entries.push_back({path, key}); }
    // In plain byte order, as a table would hold them.
    std::vector<StoredShortcut> Stored() const
    {
        std::vector<StoredShortcut> stored = Entries;
        std::stable_sort(stored.begin(), stored.end(),
                         [](const StoredShortcut& a, const StoredShortcut& b) { return a.Path < b.Path; });
        return stored;
    }
};

struct HandMadeFile {
    const char* what;
    std::string bytes;
};

std::vector<HandMadeFile> HandMadeFiles()
{
    const std::string ansiFile = "[Options]\r\nConfirmExit=0\r\n[Shortcuts]\r\nNote=mine\r\nCount=2\r\n0Path=" + kUmlautAnsi +
                                 "\r\n0ShortCut=49220\r\n1Path=C:\\b\r\n1ShortCut=$C045\r\n[Other]\r\nx=" +
                                 kUmlautAnsi + "\r\n";
    const std::string unicodeText = "[Options]\r\nConfirmExit=0\r\n[Shortcuts]\r\nCount=2\r\n0Path=" +
                                    kCyrillicUtf8 + "\r\n0ShortCut=49220\r\n1Path=" + kUmlautUtf8 +
                                    "\r\n1ShortCut=0\r\n[Other]\r\nx=" + kCyrillicUtf8 + "\r\n";
    return {
        {"ANSI", ansiFile},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + unicodeText},
        {"UTF-16 LE (Notepad's Unicode)", Utf16Le(unicodeText)},
        {"lone CRs (a file saved by an old Mac editor)",
         "[Options]\rConfirmExit=0\r[Shortcuts]\rCount=2\r0Path=C:\\a\r0ShortCut=49220\r1Path=C:\\b\r"
         "1ShortCut=0\r[Other]\rx=y\r"},
        {"NUL bytes, lone CR inside a line, Ctrl+Z at the end",
         std::string("[Options]\r\nConfirmExit=0\0 junk\r\n[Shortcuts]\r\nCount=2\r\n0Path=C:\\a\0b\r\n"
                     "0ShortCut=49220\r1Path=C:\\b\r\n1ShortCut=0\r\n[Other]\r\nx=y\r\n\x1A",
                     130)},
    };
}

TEST(SettingsFileAsWindowsReadsIt, EveryValueIsWhatTheProfileFunctionsRead)
{
    TempFolder folder;
    const std::string path = folder / "vantroo.ini";
    const std::pair<const char*, const char*> keys[] = {
        {"Options", "ConfirmExit"}, {"Shortcuts", "Count"}, {"Shortcuts", "0Path"}, {"Shortcuts", "0ShortCut"},
        {"Shortcuts", "1Path"},     {"Shortcuts", "1ShortCut"}, {"Other", "x"}, {"Shortcuts", "Note"},
    };
    for (const HandMadeFile& file : HandMadeFiles()) {
        SCOPED_TRACE(file.what);
        WriteBytes(path, file.bytes);
        Win32FileStorage storage;
        const IniFile ini(storage.Read(path).value_or(""));
        for (const auto& [section, key] : keys)
            EXPECT_EQ(ini.ReadString(section, key), SystemValue(path, section, key)) << section << "/" << key;
    }
}

TEST(SettingsFileAsWindowsReadsIt, SavedBackTheProfileFunctionsAndTheOriginalProgramStillReadIt)
{
    TempFolder folder;
    const std::string path = folder / "vantroo.ini";
    for (const HandMadeFile& file : HandMadeFiles()) {
        SCOPED_TRACE(file.what);
        WriteBytes(path, file.bytes);
        const std::string foreignBefore = SystemValue(path, "Other", "x").value_or("<missing>");
        const std::optional<std::string> noteBefore = SystemValue(path, "Shortcuts", "Note");
        const auto sections = [&] {
            std::vector<std::string> names;
            const std::string text = Win32FileStorage().Read(path).value_or("");
            for (std::size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1))
                if (at == 0 || text[at - 1] == '\n')
                    names.push_back(text.substr(at, text.find(']', at) - at + 1));
            return names;
        };
        const std::vector<std::string> sectionsBefore = sections();
        const std::multiset<std::string> originalBefore = OriginalProgramsPaths(path);

        Win32FileStorage storage;
        SettingsFile settings(storage, path);
        const SettingsRead read = settings.Read();
        EXPECT_FALSE(read.Options.ConfirmExit);
        ASSERT_EQ(read.Shortcuts.size(), 2u);
        Table rig;
        for (const StoredShortcut& s : read.Shortcuts)
            rig.Add(s.Path, s.Key);
        const std::vector<StoredShortcut> table = rig.Stored();
        settings.Write(read.Options, table);

        EXPECT_EQ(SystemValue(path, "Other", "x").value_or("<missing>"), foreignBefore);
        EXPECT_EQ(SystemValue(path, "Shortcuts", "Note"), noteBefore);
        EXPECT_EQ(sections(), sectionsBefore);
        EXPECT_EQ(SystemValue(path, "Options", "ConfirmExit"), "0");
        for (int i = 0; i < 2; ++i) {
            const std::string index = std::to_string(i);
            EXPECT_EQ(SystemValue(path, "Shortcuts", (index + "Path").c_str()), table[std::size_t(i)].Path);
            EXPECT_EQ(SystemValue(path, "Shortcuts", (index + "ShortCut").c_str()), std::to_string(table[std::size_t(i)].Key));
        }
        // The original program reads, through the ANSI functions, what it
        // read before.
        EXPECT_EQ(OriginalProgramsPaths(path), originalBefore);
        // And the file reads back the same once more.
        EXPECT_EQ(SettingsFile(storage, path).Read().Shortcuts.size(), 2u);
    }
}

// The text Windows gives for a file another program holds without sharing.
std::string HeldReason()
{
    wchar_t* buffer = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     ERROR_SHARING_VIOLATION, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = buffer ? buffer : L"";
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return Narrow(text);
}

TEST(FileStorage, AFileHeldWithoutSharingIsRefusedUntouchedAndSavedOnceLetGo)
{
    TempFolder folder;
    const std::string path = folder / "vantroo.ini";
    const std::string before = "[Options]\r\nConfirmExit=0\r\n[Other]\r\nkept=1\r\n";
    WriteBytes(path, before);
    Win32FileStorage storage;
    SettingsFile settings(storage, path);
    ASSERT_EQ(settings.Read().State, StoredFileState::Read);
    const std::vector<StoredShortcut> table = {{"C:\\a", 0}};
    const std::string refusal = "Nothing was saved to " + path + ": the file is there but could not be read (" +
                                HeldReason() + "), and saving over it would lose what it holds";

    HANDLE held = ::CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        settings.Write(Options{}, table);
        ADD_FAILURE() << "the write was not refused";
    } catch (const VantrooError& error) {
        EXPECT_EQ(std::string(error.what()), refusal);
    }
    ::CloseHandle(held);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(Exists(path + ".new"));

    // Held only against writers and readers, as some backup tools do: the
    // rename would pass, but the content cannot be read.
    held = ::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_THROW(settings.Write(Options{}, table), VantrooError);
    ::CloseHandle(held);
    EXPECT_EQ(ReadBytes(path), before);

    // Let go within the seconds the read waits: it goes through.
    held = ::CreateFileW(Widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    std::thread release([held] {
        ::Sleep(1500);
        ::CloseHandle(held);
    });
    settings.Write(Options{}, table);
    release.join();
    const std::string after = ReadBytes(path);
    EXPECT_NE(after.find("kept=1"), std::string::npos) << after;
    EXPECT_NE(after.find("0Path=C:\\a"), std::string::npos) << after;
}

// A file held at start reads as unreadable, with the system's reason; once
// let go, the save takes in everything it holds.
TEST(FileStorage, AFileHeldAtStartIsUnreadableThenMergedOnceLetGo)
{
    TempFolder folder;
    const std::string path = folder / "vantroo.ini";
    std::string before = "[Options]\r\nConfirmExit=0\r\n[Shortcuts]\r\nCount=33\r\n";
    for (int i = 0; i < 33; ++i)
        before += std::to_string(i) + "Path=C:\\f" + std::to_string(i) + "\r\n";
    WriteBytes(path, before);
    HANDLE held = ::CreateFileW(Widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Win32FileStorage storage;
    SettingsFile settings(storage, path);
    const SettingsRead read = settings.Read();
    EXPECT_EQ(read.State, StoredFileState::Unreadable);
    EXPECT_EQ(read.Error, "Unable to read " + path + " (" + HeldReason() + ")");
    EXPECT_TRUE(read.Shortcuts.empty());
    EXPECT_THROW(settings.Write(read.Options, {{"C:\\mine", 0}}), VantrooError);
    ::CloseHandle(held);
    EXPECT_EQ(ReadBytes(path), before);

    const StoredSettings written = settings.Write(read.Options, {{"C:\\mine", 0}});
    EXPECT_EQ(written.Shortcuts.size(), 34u);
    EXPECT_FALSE(written.Options.ConfirmExit);
    EXPECT_EQ(SettingsFile(storage, path).Read().Shortcuts, written.Shortcuts);
}

// Notepad's UTF-8 without a mark: read as UTF-8, so the folder is the one
// the user typed, and saved as UTF-8 again, still without a mark.
TEST(FileStorage, Utf8WithoutAMarkIsReadAsUtf8AndStaysSo)
{
    TempFolder folder;
    const std::string path = folder / "vantroo.ini";
    const std::string before = "[Options]\r\nConfirmExit=0\r\n[Shortcuts]\r\nCount=1\r\n0Path=" + kUmlautUtf8 + "\r\n";
    WriteBytes(path, before);
    Win32FileStorage storage;
    SettingsFile settings(storage, path);
    SettingsRead read = settings.Read();
    ASSERT_EQ(read.Shortcuts, (std::vector<StoredShortcut>{{kUmlautUtf8, 0}}));
    read.Shortcuts.push_back({kCyrillicUtf8, 49220});
    settings.Write(read.Options, read.Shortcuts);
    const std::string after = ReadBytes(path);
    EXPECT_EQ(after.rfind("[Options]\r\n", 0), 0u) << "a mark or UTF-16 appeared";
    EXPECT_NE(after.find("0Path=" + kUmlautUtf8 + "\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("1Path=" + kCyrillicUtf8 + "\r\n"), std::string::npos) << after;
    EXPECT_EQ(SettingsFile(storage, path).Read().Shortcuts, read.Shortcuts);
}

}  // namespace
}  // namespace vantroo
