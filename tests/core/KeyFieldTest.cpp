#include <gtest/gtest.h>

#include "core/KeyField.h"

using namespace vantroo;

namespace {

constexpr std::uint8_t kF5 = 0x74;
constexpr ModifierKeys kNone{};
constexpr ModifierKeys kShift{true, false, false};
constexpr ModifierKeys kCtrl{false, false, true};
constexpr ModifierKeys kAlt{false, true, false};
constexpr ModifierKeys kShiftAlt{true, true, false};
constexpr ModifierKeys kCtrlAlt{false, true, true};

}  // namespace

TEST(KeyField, AKeyAloneOrWithShiftAloneGetsCtrlAltOthersStayAsPressed)
{
    const struct {
        std::uint8_t Vk;
        ModifierKeys Held;
        ShortcutCode Taken;
    } cases[] = {
        {kF5, kNone, kCodeCtrl | kCodeAlt | kF5},
        {kF5, kShift, kCodeShift | kCodeCtrl | kCodeAlt | kF5},
        {kF5, kCtrl, kCodeCtrl | kF5},
        {kF5, kAlt, kCodeAlt | kF5},
        {kF5, kShiftAlt, kCodeShift | kCodeAlt | kF5},
        {kF5, kCtrlAlt, kCodeCtrl | kCodeAlt | kF5},
        // Backspace and Delete empty the field only when pressed alone.
        {0x08, kNone, 0},
        {0x2E, kNone, 0},
        {0x2E, kCtrlAlt, kCodeCtrl | kCodeAlt | 0x2E},
        {0x08, kShift, kCodeShift | kCodeCtrl | kCodeAlt | 0x08},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyFieldCapture(c.Vk, c.Held), c.Taken) << std::hex << int(c.Vk) << " " << c.Held.Count();
        // A control that has taken the key already gets the same rule.
        if (c.Taken != 0) {
            const ShortcutCode pressed = ShortcutCode(c.Vk | (c.Held.Shift ? kCodeShift : 0) |
                                                (c.Held.Ctrl ? kCodeCtrl : 0) | (c.Held.Alt ? kCodeAlt : 0));
            EXPECT_EQ(TypedShortCut(pressed), c.Taken);
        }
    }
    EXPECT_EQ(TypedShortCut(ShortcutCode(0)), 0);
}

TEST(KeyField, TextNamesTheKeyOrSaysWhatIsHeldOrGivesTheNumber)
{
    EXPECT_EQ(KeyFieldText(0, nullptr), "");
    EXPECT_EQ(KeyFieldText(kCodeCtrl | kCodeAlt | 'D', nullptr), "Ctrl+Alt+D");
    EXPECT_EQ(KeyFieldText(kCodeCtrl | kCodeAlt, nullptr), "Ctrl+Alt+");
    // A key without a name (none of the tables, no labels) still shows.
    EXPECT_EQ(KeyFieldText(kCodeShift | 0xBA, nullptr), "Shift+Key 0xBA");
    EXPECT_EQ(HeldModifiersText(ModifierKeys{true, true, true}), "Shift+Ctrl+Alt+");
    EXPECT_EQ(HeldModifiersText(kNone), "");
}
