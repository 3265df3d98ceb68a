#pragma once
// The key bindings of a sway configuration, read as sway reads them: `set`
// variables, `include` files, blocks (`bindsym { ... }`, `mode "x" { ... }`),
// bindsym and bindcode lines with their flags. Vantroo must never replace a
// binding of the user's, and sway itself would do so without a word.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hotkeys/HotKeyRegistrar.h"

namespace vantroo {

struct SwayConfigBinding {
    bool ByCode = false;               // bindcode: Key is an xkb keycode
    std::set<std::string> Modifiers;   // "shift", "ctrl", "alt", "logo", "mod2", ...
    std::string Key;                   // lower-case keysym name or keycode
    std::uint8_t CodeVk = 0;           // bindcode: the virtual key of Key, once resolved
    std::string File;                  // where the line is ("" when the main file's place is unknown)
    int Line = 0;                      // its first line there, from 1
};

class SwayConfig {
public:
    // Answers a file's text, or nothing when it cannot be read.
    using FileReader = std::function<std::optional<std::string>(const std::string& path)>;
    // Expands an include's pattern (already free of variables) relative to
    // folder into the files it names.
    using PatternExpander = std::function<std::vector<std::string>(const std::string& pattern,
                                                                   const std::string& folder)>;

    // text: the main configuration as sway loaded it; path: where it lives
    // ("" when unknown: relative includes are then skipped).
    static SwayConfig Parse(const std::string& text, const std::string& path, const FileReader& read,
                            const PatternExpander& expand);

    // The virtual keys of xkb keycodes in the current keyboard map (0 for a
    // keycode without one), asked once for all the bindcode lines.
    using KeycodeResolver = std::function<std::vector<std::uint8_t>(const std::vector<std::uint32_t>& keycodes)>;
    void ResolveKeycodes(const KeycodeResolver& resolve);

    // Whether the configuration binds combination in the default mode.
    bool Binds(HotKeyCombination combination) const { return BindingOf(combination) != nullptr; }
    // The binding of combination that sway keeps (the last: sway replaces
    // an earlier one); null when there is none.
    const SwayConfigBinding* BindingOf(HotKeyCombination combination) const;

    const std::vector<SwayConfigBinding>& Bindings() const { return FBindings; }

private:
    std::vector<SwayConfigBinding> FBindings;
};

// The sway combination text of a combination ("ctrl+alt+shift+d"); "" when
// the key has no keysym.
std::string SwayCombination(HotKeyCombination combination);

// Files named by an include pattern: shell-style wildcards and "~", relative
// to folder.
std::vector<std::string> ExpandIncludePattern(const std::string& pattern, const std::string& folder);

}  // namespace vantroo
