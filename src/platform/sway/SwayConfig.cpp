#include "platform/sway/SwayConfig.h"

#include <glob.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>

#include "platform/linux/VirtualKeys.h"

namespace vantroo {

namespace {

constexpr int kMaxIncludeDepth = 16;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Words as sway splits a command: blanks separate, quotes group and go.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\' && i + 1 < text.size() && text[i + 1] == quote)
                word += text[++i];
            else if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(std::exchange(word, {}));
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

// Modifier names as sway knows them, by their meaning.
std::string ModifierMeaning(const std::string& name)
{
    static const std::map<std::string, std::string> names = {
        {"shift", "shift"}, {"lock", "lock"},   {"control", "ctrl"}, {"ctrl", "ctrl"},
        {"mod1", "alt"},    {"alt", "alt"},     {"mod2", "mod2"},    {"mod3", "mod3"},
        {"mod4", "logo"},   {"super", "logo"},  {"mod5", "mod5"},
    };
    const auto found = names.find(Lower(name));
    return found == names.end() ? std::string() : found->second;
}

// Keysyms that have two names.
std::string KeyMeaning(const std::string& name)
{
    static const std::map<std::string, std::string> aliases = {
        {"prior", "page_up"}, {"next", "page_down"}, {"kp_prior", "kp_page_up"}, {"kp_next", "kp_page_down"},
    };
    const std::string lower = Lower(name);
    const auto alias = aliases.find(lower);
    return alias == aliases.end() ? lower : alias->second;
}

std::optional<SwayConfigBinding> ParseCombination(const std::string& text, bool byCode)
{
    SwayConfigBinding binding;
    binding.ByCode = byCode;
    std::string part;
    std::vector<std::string> parts;
    std::stringstream stream(text);
    while (std::getline(stream, part, '+'))
        parts.push_back(part);
    if (!text.empty() && text.back() == '+') {  // "+" itself as the key
        if (!parts.empty() && parts.back().empty())
            parts.pop_back();
        parts.push_back("plus");
    }
    if (parts.empty())
        return std::nullopt;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string meaning = ModifierMeaning(parts[i]);
        // An unknown modifier makes sway refuse the line; so does Vantroo.
        if (meaning.empty())
            return std::nullopt;
        binding.Modifiers.insert(meaning);
    }
    binding.Key = KeyMeaning(parts.back());
    return binding;
}

struct Reader {
    const SwayConfig::FileReader& Read;
    const SwayConfig::PatternExpander& Expand;
    std::vector<SwayConfigBinding>& Bindings;
    std::vector<std::pair<std::string, std::string>> Variables;  // longest name first
    std::set<std::string> Included;

    std::string Substitute(const std::string& line) const
    {
        std::string result;
        for (std::size_t i = 0; i < line.size();) {
            if (line[i] == '$') {
                const auto variable = std::find_if(Variables.begin(), Variables.end(), [&](const auto& v) {
                    return line.compare(i, v.first.size(), v.first) == 0;
                });
                if (variable != Variables.end()) {
                    result += variable->second;
                    i += variable->first.size();
                    continue;
                }
            }
            result += line[i++];
        }
        return result;
    }

    void Set(const std::string& arguments)
    {
        const std::string trimmed = Trim(arguments);
        const auto blank = trimmed.find_first_of(" \t");
        if (blank == std::string::npos || trimmed.empty() || trimmed[0] != '$')
            return;
        const std::string name = trimmed.substr(0, blank);
        std::string value = Trim(Substitute(trimmed.substr(blank)));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        Variables.erase(std::remove_if(Variables.begin(), Variables.end(),
                                       [&](const auto& v) { return v.first == name; }),
                        Variables.end());
        Variables.emplace_back(name, value);
        std::stable_sort(Variables.begin(), Variables.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    }

    // path: the file the command is in; line: where it begins there.
    void Command(const std::string& command, const std::string& path, int line, int depth)
    {
        const std::string folder = path.empty() ? std::string() : path.substr(0, path.find_last_of('/') + 1);
        std::vector<std::string> words = Words(command);
        if (words.empty())
            return;
        std::string name = Lower(words[0]);
        if (name == "include" && words.size() >= 2) {
            if (depth >= kMaxIncludeDepth)
                return;
            for (const std::string& file : Expand(Trim(command.substr(command.find_first_of(" \t"))), folder)) {
                if (!Included.insert(file).second)
                    continue;
                if (const auto text = Read(file))
                    Text(*text, file, depth + 1);
            }
            return;
        }
        // "mode NAME bindsym ...": a binding of another mode is no clash.
        if (name == "mode") {
            std::size_t at = 1;
            while (at < words.size() && words[at].rfind("--", 0) == 0)
                ++at;
            if (at + 1 >= words.size() || words[at] != "default")
                return;
            words.erase(words.begin(), words.begin() + long(at) + 1);
            name = Lower(words[0]);
        }
        if (name != "bindsym" && name != "bindcode")
            return;
        std::size_t at = 1;
        while (at < words.size() && words[at].rfind("--", 0) == 0)
            ++at;
        if (at >= words.size())
            return;
        if (auto binding = ParseCombination(words[at], name == "bindcode")) {
            binding->File = path;
            binding->Line = line;
            Bindings.push_back(*binding);
        }
    }

    void Text(const std::string& text, const std::string& path, int depth)
    {
        // Whole lines first: a trailing backslash joins the next one. Each
        // is known by the number of its first line.
        std::vector<std::string> lines;
        std::vector<int> starts;
        std::string pending;
        int number = 0, start = 1;
        std::stringstream stream(text);
        for (std::string line; std::getline(stream, line);) {
            ++number;
            if (pending.empty())
                start = number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line.back() == '\\') {
                pending += line.substr(0, line.size() - 1);
                continue;
            }
            lines.push_back(Trim(pending + line));
            starts.push_back(start);
            pending.clear();
        }
        if (!pending.empty()) {
            lines.push_back(Trim(pending));
            starts.push_back(start);
        }

        std::vector<std::string> blocks;  // the headers of the open blocks, whole
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string line = lines[i];
            if (line.empty() || line[0] == '#')
                continue;
            if (line == "}") {
                if (!blocks.empty())
                    blocks.pop_back();
                continue;
            }
            const std::string prefix = blocks.empty() ? std::string() : blocks.back() + " ";
            // A block opens at the end of its line or alone on the next one.
            bool opens = line.back() == '{';
            if (opens)
                line = Trim(line.substr(0, line.size() - 1));
            else if (i + 1 < lines.size() && lines[i + 1] == "{") {
                opens = true;
                ++i;
            }
            if (opens) {
                blocks.push_back(prefix + line);
                continue;
            }
            const std::string whole = prefix + line;
            if (Lower(whole.substr(0, 4)) == "set " || Lower(whole.substr(0, 4)) == "set\t") {
                Set(whole.substr(4));
                continue;
            }
            Command(Substitute(whole), path, starts[i], depth);
        }
    }
};

}  // namespace

SwayConfig SwayConfig::Parse(const std::string& text, const std::string& path, const FileReader& read,
                             const PatternExpander& expand)
{
    SwayConfig config;
    Reader reader{read, expand, config.FBindings, {}, {}};
    if (!path.empty())
        reader.Included.insert(path);
    reader.Text(text, path, 0);
    return config;
}

void SwayConfig::ResolveKeycodes(const KeycodeResolver& resolve)
{
    std::vector<std::uint32_t> keycodes;
    std::vector<SwayConfigBinding*> byCode;
    for (SwayConfigBinding& binding : FBindings) {
        char* end = nullptr;
        const unsigned long keycode = std::strtoul(binding.Key.c_str(), &end, 10);
        if (!binding.ByCode || binding.Key.empty() || *end != '\0' || keycode > 0xFFFF)
            continue;
        keycodes.push_back(std::uint32_t(keycode));
        byCode.push_back(&binding);
    }
    if (keycodes.empty() || !resolve)
        return;
    const std::vector<std::uint8_t> vks = resolve(keycodes);
    for (std::size_t i = 0; i < byCode.size() && i < vks.size(); ++i)
        byCode[i]->CodeVk = vks[i];
}

const SwayConfigBinding* SwayConfig::BindingOf(HotKeyCombination combination) const
{
    std::set<std::string> modifiers;
    if (combination.Modifiers & kModShift)
        modifiers.insert("shift");
    if (combination.Modifiers & kModControl)
        modifiers.insert("ctrl");
    if (combination.Modifiers & kModAlt)
        modifiers.insert("alt");
    const std::string key = KeyMeaning(KeysymNameForVirtualKey(combination.Vk));
    const auto last = std::find_if(FBindings.rbegin(), FBindings.rend(), [&](const SwayConfigBinding& binding) {
        if (binding.Modifiers != modifiers)
            return false;
        if (binding.ByCode)
            return binding.CodeVk != 0 && binding.CodeVk == combination.Vk;
        return !key.empty() && binding.Key == key;
    });
    return last == FBindings.rend() ? nullptr : &*last;
}

std::string SwayCombination(HotKeyCombination combination)
{
    return CombinationText(combination, {"ctrl+", "alt+", "shift+"});
}

std::vector<std::string> ExpandIncludePattern(const std::string& pattern, const std::string& folder)
{
    std::string full = pattern;
    if (full.empty())
        return {};
    if (full[0] != '/' && full[0] != '~') {
        if (folder.empty())
            return {};
        full = folder + full;
    }
    glob_t found{};
    std::vector<std::string> files;
    if (::glob(full.c_str(), GLOB_TILDE, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i)
            files.emplace_back(found.gl_pathv[i]);
    }
    ::globfree(&found);
    return files;
}

}  // namespace vantroo
