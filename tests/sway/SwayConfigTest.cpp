// Reading the user's sway configuration for the combinations it binds, as
// sway reads it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/sway/SwayConfig.h"

namespace vantroo {
namespace {

constexpr HotKeyCombination kCtrlAltD{kModControl | kModAlt, 0x44};

SwayConfig ParseText(const std::string& text, const std::map<std::string, std::string>& files = {})
{
    const auto read = [&](const std::string& path) -> std::optional<std::string> {
        const auto found = files.find(path);
        if (found == files.end())
            return std::nullopt;
        return found->second;
    };
    const auto expand = [&](const std::string& pattern, const std::string& folder) {
        const std::string full = pattern[0] == '/' ? pattern : folder + pattern;
        return files.count(full) ? std::vector<std::string>{full} : std::vector<std::string>{};
    };
    return SwayConfig::Parse(text, "/cfg/config", read, expand);
}

TEST(SwayConfig, FindsTheCombinationWhateverTheSpelling)
{
    const struct {
        const char* text;
        bool binds;
    } cases[] = {
        {"bindsym ctrl+alt+d exec foot", true},
        {"bindsym Mod1+Control+D exec foot", true},
        {"set $mod Mod1\nbindsym $mod+Ctrl+d exec foot", true},
        {"set $m Mod4\nset $mod Mod1\nbindsym $mod+ctrl+d nop", true},  // the longest name wins
        {"bindsym --no-repeat --release --to-code ctrl+alt+d nop", true},
        {"bindsym {\n  ctrl+alt+d exec foot\n}", true},
        {"bindsym\n{\n  ctrl+alt+d exec foot\n}", true},
        {"bindsym --to-code \\\n  ctrl+alt+d exec foot", true},
        {"mode \"default\" {\n bindsym ctrl+alt+d nop\n}", true},
        {"bindsym ctrl+d exec foot", false},
        {"bindsym Mod4+ctrl+alt+d exec foot", false},
        {"bindsym shift+ctrl+alt+d exec foot", false},
        {"bindsym ctrl+alt+e exec foot", false},
        {"# bindsym ctrl+alt+d exec foot", false},
        {"mode \"resize\" {\n bindsym ctrl+alt+d resize shrink width 10px\n}", false},
        {"bindsym Hyper+ctrl+alt+d exec foot", false},  // sway refuses the line
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseText(c.text).Binds(kCtrlAltD), c.binds) << c.text;
}

TEST(SwayConfig, OtherKeysByTheirKeysymNames)
{
    const SwayConfig config = ParseText("bindsym Shift+Ctrl+Alt+F5 nop\nbindsym Alt+semicolon nop\n"
                                        "bindsym ctrl+alt+Prior nop\n");
    EXPECT_TRUE(config.Binds({kModShift | kModControl | kModAlt, 0x74}));
    EXPECT_FALSE(config.Binds({kModControl | kModAlt, 0x74}));
    EXPECT_TRUE(config.Binds({kModAlt, 0xBA}));
    EXPECT_TRUE(config.Binds({kModControl | kModAlt, 0x21}));  // Page Up, by its other name
}

TEST(SwayConfig, FollowsIncludesWithVariablesRelativeAndOnce)
{
    const std::map<std::string, std::string> files = {
        {"/cfg/keys.conf", "include /etc/more.conf\nbindsym $mod+ctrl+d nop\ninclude /cfg/keys.conf"},
        {"/etc/more.conf", "bindsym ctrl+alt+e nop"},
    };
    const SwayConfig config = ParseText("set $mod Mod1\nset $dir /cfg\ninclude $dir/keys.conf\n", files);
    EXPECT_TRUE(config.Binds(kCtrlAltD));
    EXPECT_TRUE(config.Binds({kModControl | kModAlt, 0x45}));
    EXPECT_TRUE(ParseText("set $mod Mod1\ninclude keys.conf", files).Binds(kCtrlAltD));  // beside the config
    EXPECT_FALSE(ParseText("include /cfg/missing.conf", files).Binds(kCtrlAltD));
}

TEST(SwayConfig, EachBindingKnowsItsFileAndFirstLine)
{
    const std::map<std::string, std::string> files = {
        {"/cfg/keys.conf", "# keys\n\nbindsym ctrl+alt+e nop\nmode \"resize\" {\n bindsym ctrl+alt+f nop\n}\n"
                           "bindsym ctrl+alt+f nop\n"},
    };
    const SwayConfig config = ParseText("set $mod Mod1\n"                  // 1
                                        "bindsym --to-code \\\n"          // 2
                                        "  $mod+ctrl+d exec foot\n"         // 3
                                        "include keys.conf\n"               // 4
                                        "bindsym {\n"                       // 5
                                        "  ctrl+alt+g nop\n"                // 6
                                        "\n  ctrl+alt+h nop\n"             // 7, 8
                                        "}\n"
                                        "bindsym ctrl+alt+g exec foot\r\n", // 10: sway keeps the last
                                        files);
    const struct {
        std::uint8_t vk;
        const char* file;
        int line;
    } cases[] = {
        {0x44, "/cfg/config", 2}, {0x45, "/cfg/keys.conf", 3}, {0x46, "/cfg/keys.conf", 7},
        {0x47, "/cfg/config", 10}, {0x48, "/cfg/config", 8},
    };
    for (const auto& c : cases) {
        const SwayConfigBinding* binding = config.BindingOf({kModControl | kModAlt, c.vk});
        ASSERT_NE(binding, nullptr) << c.vk;
        EXPECT_EQ(binding->File, c.file) << c.vk;
        EXPECT_EQ(binding->Line, c.line) << c.vk;
    }
    EXPECT_EQ(config.BindingOf({kModControl | kModAlt, 0x49}), nullptr);
    // The main file's place unknown: its lines still count.
    const SwayConfig nameless = SwayConfig::Parse("\nbindsym ctrl+alt+d nop", "", nullptr, nullptr);
    ASSERT_NE(nameless.BindingOf(kCtrlAltD), nullptr);
    EXPECT_EQ(nameless.BindingOf(kCtrlAltD)->File, "");
    EXPECT_EQ(nameless.BindingOf(kCtrlAltD)->Line, 2);
}

TEST(SwayConfig, BindcodeLinesByTheKeyboardMapsKeys)
{
    SwayConfig config = ParseText("bindcode Ctrl+Mod1+40 nop\nbindcode ctrl+alt+41 nop");
    EXPECT_FALSE(config.Binds(kCtrlAltD)) << "no keyboard map asked yet";
    std::vector<std::uint32_t> asked;
    config.ResolveKeycodes([&](const std::vector<std::uint32_t>& keycodes) {
        asked = keycodes;
        return std::vector<std::uint8_t>{0x44, 0x46};  // d and f on a US keyboard
    });
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{40, 41}));
    EXPECT_TRUE(config.Binds(kCtrlAltD));
    EXPECT_TRUE(config.Binds({kModControl | kModAlt, 0x46}));
    EXPECT_FALSE(config.Binds({kModControl | kModAlt, 0x45}));
}

TEST(SwayConfig, IncludePatternsExpandLikeAShellRelativeToTheConfig)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("vantroo-sway-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "config.d");
    for (const char* name : {"b.conf", "a.conf", "skip.txt"})
        std::ofstream(folder / "config.d" / name) << "\n";
    const auto found = ExpandIncludePattern("config.d/*.conf", folder.string() + "/");
    EXPECT_EQ(found, (std::vector<std::string>{(folder / "config.d/a.conf").string(),
                                               (folder / "config.d/b.conf").string()}));
    EXPECT_TRUE(ExpandIncludePattern("config.d/*.conf", "").empty()) << "no folder to be relative to";
    std::filesystem::remove_all(folder);
}

TEST(SwayConfig, CombinationsAsSwayReadsThem)
{
    EXPECT_EQ(SwayCombination(kCtrlAltD), "ctrl+alt+d");
    EXPECT_EQ(SwayCombination({kModShift | kModControl | kModAlt, 0x74}), "ctrl+alt+shift+F5");
    EXPECT_EQ(SwayCombination({kModAlt, 0}), "");
}

}  // namespace
}  // namespace vantroo
