// Trigger texts between the portal's syntax, the desktops' display texts and
// shortcut codes.

#include <gtest/gtest.h>

#include "platform/wayland/PortalTrigger.h"

namespace vantroo {
namespace {

constexpr unsigned kCtrlAlt = kModControl | kModAlt;

TEST(PortalTrigger, CombinationsAskedInThePortalsSyntax)
{
    const struct {
        HotKeyCombination combination;
        const char* trigger;
    } cases[] = {
        {{kCtrlAlt, 0x4B}, "CTRL+ALT+k"},
        {{kCtrlAlt | kModShift, 0x74}, "CTRL+ALT+SHIFT+F5"},
        {{kModAlt, 0xBA}, "ALT+semicolon"},
        {{kModControl, 0x22}, "CTRL+Next"},
        {{kCtrlAlt, 0x65}, "CTRL+ALT+KP_5"},
        {{kCtrlAlt, 0x31}, "CTRL+ALT+1"},
        {{kModAlt, 0}, ""},  // no key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        EXPECT_EQ(XdgTriggerOf(c.combination), c.trigger);
        if (*c.trigger) {
            EXPECT_EQ(CombinationOfTrigger(c.trigger), c.combination);
        }
    }
}

TEST(PortalTrigger, DesktopsAnswersReadBack)
{
    const struct {
        const char* trigger;
        std::optional<HotKeyCombination> combination;
    } cases[] = {
        {"Ctrl+Alt+K", HotKeyCombination{kCtrlAlt, 0x4B}},
        {"Alt+Ctrl+K", HotKeyCombination{kCtrlAlt, 0x4B}},
        {"Control+Alt+k", HotKeyCombination{kCtrlAlt, 0x4B}},
        {" Ctrl + Alt + K ", HotKeyCombination{kCtrlAlt, 0x4B}},
        {"Ctrl+Alt+PgDown", HotKeyCombination{kCtrlAlt, 0x22}},
        {"Shift+Del", HotKeyCombination{kModShift, 0x2E}},
        {"Ctrl+Alt+;", HotKeyCombination{kCtrlAlt, 0xBA}},
        {"Ctrl++", HotKeyCombination{kModControl, 0xBB}},
        {"Ctrl+Alt+F12", HotKeyCombination{kCtrlAlt, 0x7B}},
        {"Meta+D", std::nullopt},  // a modifier codes cannot hold
        {"LOGO+d", std::nullopt},
        {"Ctrl+Alt+NoSuchKey", std::nullopt},
        {"Ctrl+Alt+", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        EXPECT_EQ(CombinationOfTrigger(c.trigger), c.combination);
    }
}

// Shown beside the shortcut only when the desktop bound something else.
TEST(PortalTrigger, OnlyAnotherCombinationDiffers)
{
    struct Labels : IKeyLabels {
        std::string KeyLabel(std::uint8_t vk) const override { return vk == 0xE2 ? "<" : ""; }
    } labels;
    const HotKeyCombination ctrlAltK{kCtrlAlt, 0x4B};
    const HotKeyCombination ctrlAltLess{kCtrlAlt, 0xE2};
    const struct {
        HotKeyCombination asked;
        const char* trigger;
        const char* differing;
    } cases[] = {
        {ctrlAltK, "Ctrl+Alt+K", ""},
        {ctrlAltK, "Alt+Ctrl+K", ""},
        {ctrlAltK, "CTRL+ALT+k", ""},
        {ctrlAltK, "", ""},  // nothing said
        {ctrlAltK, "Ctrl+Alt+J", "Ctrl+Alt+J"},
        {ctrlAltK, "Meta+D", "Meta+D"},
        {ctrlAltK, "Ctrl+Shift+K", "Ctrl+Shift+K"},
        // A key outside the tables, by the layout's label.
        {ctrlAltLess, "Ctrl+Alt+<", ""},
        {ctrlAltLess, "Ctrl+<", "Ctrl+<"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        EXPECT_EQ(DifferingTrigger(c.asked, c.trigger, &labels), c.differing);
    }
}

}  // namespace
}  // namespace vantroo
