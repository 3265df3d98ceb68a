// IniFile: any text parses and prints back byte for byte; a script of writes
// and section removals reads back what it wrote, refused writes change
// nothing, the printed text parses to the same values, and removing a
// section and writing it afresh twice gives the same text both times.
//
// Input: the file text, then the script (FuzzedDataProvider).

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/IniFile.h"

using vantroo::IniFile;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "fuzz_ini: %s %s\n", what, detail.c_str());
    std::abort();
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

std::string Trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Section and key names the original text mentions, loosely: probes only,
// compared between two IniFile objects, so the exact rules do not matter.
void CollectNames(const std::string& text, std::set<std::string>& sections, std::set<std::string>& keys)
{
    std::size_t pos = 0;
    while (pos < text.size() && sections.size() < 16 && keys.size() < 32) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = Trimmed(text.substr(pos, end - pos));
        if (!line.empty() && line.back() == '\r')
            line = Trimmed(line.substr(0, line.size() - 1));
        if (!line.empty() && line.front() == '[' && line.rfind(']') != std::string::npos)
            sections.insert(Trimmed(line.substr(1, line.rfind(']') - 1)));
        else if (line.find('=') != std::string::npos)
            keys.insert(Trimmed(line.substr(0, line.find('='))));
        pos = end + 1;
    }
}

std::string Name(FuzzedDataProvider& in, const std::vector<std::string>& pool)
{
    if (in.ConsumeBool())
        return pool[in.ConsumeIntegralInRange<std::size_t>(0, pool.size() - 1)];
    return in.ConsumeRandomLengthString(12);
}

struct Model {
    // (lower-case section, lower-case key) -> value written last.
    std::map<std::pair<std::string, std::string>, std::string> Values;
    // Sections removed and not written since, by the name given.
    std::set<std::string> Erased;

    void Written(const std::string& section, const std::string& key, const std::string& value)
    {
        Values[{Lower(section), Lower(key)}] = value;
        for (auto it = Erased.begin(); it != Erased.end();)
            it = Lower(*it) == Lower(section) ? Erased.erase(it) : std::next(it);
    }
    void Removed(const std::string& section)
    {
        const std::string id = Lower(section);
        for (auto it = Values.begin(); it != Values.end();)
            it = it->first.first == id ? Values.erase(it) : std::next(it);
        Erased.insert(section);
    }
};

void CheckModel(const IniFile& ini, const Model& model, const std::set<std::string>& probeKeys,
                const char* when)
{
    for (const auto& [name, value] : model.Values) {
        const std::optional<std::string> read = ini.ReadString(name.first, name.second);
        if (!read || *read != value)
            Fail(when, "written value does not read back: [" + name.first + "] " + name.second + "=" + value
                           + " reads " + (read ? "\"" + *read + "\"" : "nothing"));
    }
    for (const std::string& section : model.Erased)
        for (const std::string& key : probeKeys)
            if (ini.ReadString(section, key))
                Fail(when, "removed section still has key: [" + section + "] " + key);
}

// Writes one value; answers whether it was taken. A refused write must leave
// the text as it was.
bool Write(IniFile& ini, int kind, const std::string& section, const std::string& key,
           const std::string& value, std::uint32_t number, std::string& written)
{
    const std::string before = ini.Text();
    try {
        switch (kind) {
        case 0:
            ini.WriteString(section, key, value);
            written = value;
            break;
        case 1:
            ini.WriteUnsigned(section, key, number);
            written = std::to_string(number);
            break;
        default:
            ini.WriteBool(section, key, number & 1);
            written = (number & 1) ? "1" : "0";
            break;
        }
        return true;
    } catch (const std::invalid_argument&) {
        if (ini.Text() != before)
            Fail("a refused write changed the text", section + "/" + key);
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string original = in.ConsumeRandomLengthString(size);

    IniFile ini(original);
    if (ini.Text() != original)
        Fail("parsing and printing changed the text");

    std::set<std::string> sections{"Options", "Shortcuts", "s", ""};
    std::set<std::string> keys{"Count", "0Path", "k"};
    CollectNames(original, sections, keys);
    const std::vector<std::string> sectionPool(sections.begin(), sections.end());
    const std::vector<std::string> keyPool(keys.begin(), keys.end());
    std::set<std::string> probeKeys = keys;

    Model model;
    for (int step = 0; step < 32 && in.remaining_bytes() > 0; ++step) {
        const int op = in.ConsumeIntegralInRange(0, 4);
        const std::string section = Name(in, sectionPool);
        if (op == 3) {
            ini.EraseSection(section);
            model.Removed(section);
        } else if (op == 4) {
            // What every save does: remove the section, then write it afresh.
            // Doing it twice must give the same text.
            std::vector<std::tuple<int, std::string, std::string, std::uint32_t>> writes;
            const int count = in.ConsumeIntegralInRange(0, 4);
            for (int i = 0; i < count; ++i) {
                const int kind = in.ConsumeIntegralInRange(0, 2);
                const std::string key = Name(in, keyPool);
                writes.emplace_back(kind, key, in.ConsumeRandomLengthString(16),
                                    in.ConsumeIntegral<std::uint32_t>());
            }
            std::string texts[2];
            for (std::string& text : texts) {
                ini.EraseSection(section);
                model.Removed(section);
                for (const auto& [kind, key, value, number] : writes) {
                    std::string written;
                    probeKeys.insert(key);
                    if (Write(ini, kind, section, key, value, number, written))
                        model.Written(section, key, written);
                }
                text = ini.Text();
            }
            if (texts[0] != texts[1])
                Fail("removing and rewriting a section is not stable", "[" + section + "]");
        } else {
            const std::string key = Name(in, keyPool);
            probeKeys.insert(key);
            std::string written;
            if (Write(ini, op, section, key, in.ConsumeRandomLengthString(16),
                      in.ConsumeIntegral<std::uint32_t>(), written)) {
                model.Written(section, key, written);
                // Writing the same value again changes nothing.
                const std::string once = ini.Text();
                Write(ini, 0, section, key, written, 0, written);
                if (ini.Text() != once)
                    Fail("rewriting the same value changed the text", "[" + section + "] " + key);
            }
        }
        CheckModel(ini, model, probeKeys, "in memory:");
    }

    // The printed text is the file: it must read the same.
    const std::string text = ini.Text();
    const IniFile reread(text);
    if (reread.Text() != text)
        Fail("printing the reread file changed it");
    CheckModel(reread, model, probeKeys, "after rereading:");
    for (const std::string& section : sections)
        for (const std::string& key : probeKeys)
            if (ini.ReadString(section, key) != reread.ReadString(section, key))
                Fail("a key reads differently after rereading", "[" + section + "] " + key);
    return 0;
}
