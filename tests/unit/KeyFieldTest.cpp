#include <gtest/gtest.h>

#include "core/KeyField.h"

using namespace vantroo;

namespace {

constexpr std::uint8_t kF5 = 0x74;
constexpr TShiftState kNone{};
constexpr TShiftState kShift{true, false, false};
constexpr TShiftState kCtrl{false, false, true};
constexpr TShiftState kAlt{false, true, false};
constexpr TShiftState kShiftAlt{true, true, false};
constexpr TShiftState kCtrlAlt{false, true, true};

}  // namespace

TEST(KeyField, AKeyAloneOrWithShiftAloneGetsCtrlAltOthersStayAsPressed)
{
    const struct {
        std::uint8_t Vk;
        TShiftState Held;
        TShortCut Taken;
    } cases[] = {
        {kF5, kNone, scCtrl | scAlt | kF5},
        {kF5, kShift, scShift | scCtrl | scAlt | kF5},
        {kF5, kCtrl, scCtrl | kF5},
        {kF5, kAlt, scAlt | kF5},
        {kF5, kShiftAlt, scShift | scAlt | kF5},
        {kF5, kCtrlAlt, scCtrl | scAlt | kF5},
        // Backspace and Delete empty the field only when pressed alone.
        {0x08, kNone, 0},
        {0x2E, kNone, 0},
        {0x2E, kCtrlAlt, scCtrl | scAlt | 0x2E},
        {0x08, kShift, scShift | scCtrl | scAlt | 0x08},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyFieldCapture(c.Vk, c.Held), c.Taken) << std::hex << int(c.Vk) << " " << c.Held.Count();
        // A control that has taken the key already gets the same rule.
        if (c.Taken != 0) {
            const TShortCut pressed = TShortCut(c.Vk | (c.Held.ssShift ? scShift : 0) |
                                                (c.Held.ssCtrl ? scCtrl : 0) | (c.Held.ssAlt ? scAlt : 0));
            EXPECT_EQ(TypedShortCut(pressed), c.Taken);
        }
    }
    EXPECT_EQ(TypedShortCut(TShortCut(0)), 0);
}

TEST(KeyField, TextNamesTheKeyOrSaysWhatIsHeldOrGivesTheNumber)
{
    EXPECT_EQ(KeyFieldText(0, nullptr), "");
    EXPECT_EQ(KeyFieldText(scCtrl | scAlt | 'D', nullptr), "Ctrl+Alt+D");
    EXPECT_EQ(KeyFieldText(scCtrl | scAlt, nullptr), "Ctrl+Alt+");
    // A key without a name (none of the tables, no labels) still shows.
    EXPECT_EQ(KeyFieldText(scShift | 0xBA, nullptr), "Shift+Key 0xBA");
    EXPECT_EQ(HeldModifiersText(TShiftState{true, true, true}), "Shift+Ctrl+Alt+");
    EXPECT_EQ(HeldModifiersText(kNone), "");
}
