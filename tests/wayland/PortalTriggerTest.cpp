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
        // GNOME 48 and 51 describe the trigger in GTK's accelerator syntax.
        {"Press <Control><Alt>d", HotKeyCombination{kCtrlAlt, 0x44}},
        {"<Primary><Shift>F5", HotKeyCombination{kModControl | kModShift, 0x74}},
        {"Press <Alt>semicolon", HotKeyCombination{kModAlt, 0xBA}},
        {"Press <Control><Alt>Page_Down now", HotKeyCombination{kCtrlAlt, 0x22}},
        {"Press <Super>d", std::nullopt},
        {"Press Ctrl+Alt+K", HotKeyCombination{kCtrlAlt, 0x4B}},
        {"Press F5", HotKeyCombination{0, 0x74}},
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

// Shown beside the shortcut only when the desktop bound something else:
// the texts as each desktop sends them for the combination asked.
TEST(PortalTrigger, OnlyAnotherCombinationDiffers)
{
    struct Labels : IKeyLabels {
        std::string KeyLabel(std::uint8_t vk) const override { return vk == 0xE2 ? "<" : ""; }
    } labels;
    const HotKeyCombination ctrlAltK{kCtrlAlt, 0x4B};
    const HotKeyCombination ctrlAltD{kCtrlAlt, 0x44};
    const HotKeyCombination ctrlAltLess{kCtrlAlt, 0xE2};
    const struct {
        const char* desktop;
        HotKeyCombination asked;
        const char* trigger;
        const char* differing;
    } cases[] = {
        {"GNOME 48", ctrlAltD, "Press <Control><Alt>d", ""},
        {"GNOME 51", ctrlAltD, "Press <Control><Alt>d", ""},
        {"GNOME 51, reassigned", ctrlAltD, "Press <Control><Alt>e", "Press <Control><Alt>e"},
        {"GNOME 51, reassigned to Super", ctrlAltD, "Press <Super>d", "Press <Super>d"},
        {"KDE 5.27", ctrlAltK, "Ctrl+Alt+K", ""},
        {"KDE 6.3", ctrlAltK, "Alt+Ctrl+K", ""},
        {"KDE 6.7, as asked", ctrlAltK, "CTRL+ALT+k", ""},
        {"KDE 6.7, reassigned", ctrlAltK, "Meta+Ctrl+K", "Meta+Ctrl+K"},
        {"KDE, another key", ctrlAltK, "Ctrl+Alt+J", "Ctrl+Alt+J"},
        {"KDE, another modifier", ctrlAltK, "Ctrl+Shift+K", "Ctrl+Shift+K"},
        {"Hyprland", ctrlAltK, "", ""},  // nothing said
        // A key outside the tables, by the layout's label.
        {"label", ctrlAltLess, "Ctrl+Alt+<", ""},
        {"label, other modifiers", ctrlAltLess, "Ctrl+<", "Ctrl+<"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + ": " + c.trigger);
        EXPECT_EQ(DifferingTrigger(c.asked, c.trigger, &labels), c.differing);
    }
}

}  // namespace
}  // namespace vantroo
