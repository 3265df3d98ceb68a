// The X11 registrar against a real Xvfb, with key presses through XTest
// (xdotool) and a second X client competing for the same keys.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <memory>

#include "XvfbFixture.h"
#include "platform/x11/X11HotKeyRegistrar.h"

namespace vantroo {
namespace {

using testing::OtherXClient;
using testing::PumpUntil;

constexpr std::uint8_t VK_D = 0x44;
constexpr std::uint8_t VK_E = 0x45;
constexpr std::uint8_t VK_F = 0x46;
constexpr std::uint8_t VK_G = 0x47;
constexpr std::uint8_t VK_M = 0x4D;
constexpr unsigned CTRL_ALT = kModControl | kModAlt;
constexpr std::uint16_t X_CTRL_ALT = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

class X11HotKeyRegistrarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::EnsureCoreApplication();
        ASSERT_FALSE(FXvfb.Display().empty()) << "Xvfb did not start";
        std::string error;
        FRegistrar = X11HotKeyRegistrar::Create(&error, FXvfb.Display().c_str());
        ASSERT_TRUE(FRegistrar) << error;
        FOther = std::make_unique<OtherXClient>(FXvfb.Display());
        ASSERT_TRUE(FOther->Ok());
        FKeyD = FOther->Keycode(XK_d);
        ASSERT_NE(FKeyD, 0);
        // Ctrl+Alt+M marks the end of a key sequence: once its press has
        // been handled, so has every event before it.
        ASSERT_TRUE(FRegistrar->Register(&FMarkerCount, CTRL_ALT, VK_M, [this] { ++FMarkerCount; }));
    }

    int Xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        return testing::RunOnDisplay(FXvfb.Display(), args);
    }

    // Types keys (xdotool key syntax), then the marker, and waits for the marker.
    void PressAndSettle(std::vector<std::string> keys)
    {
        const int markers = FMarkerCount;
        keys.insert(keys.begin(), {"key", "--delay", "0"});
        keys.push_back("ctrl+alt+m");
        ASSERT_EQ(Xdotool(keys), 0);
        ASSERT_TRUE(PumpUntil([&] { return FMarkerCount > markers; })) << "marker key lost";
    }

    testing::XvfbServer FXvfb;
    std::unique_ptr<X11HotKeyRegistrar> FRegistrar;
    std::unique_ptr<OtherXClient> FOther;
    xcb_keycode_t FKeyD = 0;
    int FMarkerCount = 0;
    // Owners are only compared; any distinct addresses do.
    const int FOwnerA = 0;
    const int FOwnerB = 0;
};

TEST_F(X11HotKeyRegistrarTest, PressCallsItsOwnerOnceAndWithdrawingFreesTheKey)
{
    int pressesA = 0;
    ASSERT_TRUE(FRegistrar->Register(&FOwnerA, CTRL_ALT, VK_D, [&] { ++pressesA; }));
    EXPECT_FALSE(FOther->CanGrab(FKeyD, X_CTRL_ALT));

    // Other modifiers on the same key are not the registered combination.
    PressAndSettle({"ctrl+alt+d", "shift+ctrl+alt+d", "alt+d"});
    EXPECT_EQ(pressesA, 1);

    FRegistrar->Unregister(&FOwnerA);
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT));
    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(pressesA, 1);

    // Destroying the registrar withdraws what it still holds.
    ASSERT_TRUE(FRegistrar->Register(&FOwnerA, CTRL_ALT, VK_D, [] {}));
    FRegistrar.reset();
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT));
}

TEST_F(X11HotKeyRegistrarTest, PressWorksWithCapsLockAndNumLockOn)
{
    int presses = 0;
    ASSERT_TRUE(FRegistrar->Register(&FOwnerA, CTRL_ALT, VK_D, [&] { ++presses; }));
    PressAndSettle({"Caps_Lock", "Num_Lock"});
    const std::uint16_t locks = FOther->ModifierState();
    ASSERT_TRUE(locks & XCB_MOD_MASK_LOCK);
    ASSERT_TRUE(locks & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL))
        << "Num Lock is not on";

    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(presses, 1);
}

TEST_F(X11HotKeyRegistrarTest, NumLockIsFoundOnWhicheverModifierItIs)
{
    // Move the Num Lock key from Mod2 to Mod3.
    xcb_connection_t* c = FOther->Connection();
    xcb_get_modifier_mapping_reply_t* map =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    ASSERT_TRUE(map);
    const int perModifier = map->keycodes_per_modifier;
    std::vector<xcb_keycode_t> keys(xcb_get_modifier_mapping_keycodes(map),
                                    xcb_get_modifier_mapping_keycodes(map) + 8 * perModifier);
    std::free(map);
    const xcb_keycode_t numLock = FOther->Keycode(XK_Num_Lock);
    ASSERT_NE(numLock, 0);
    for (xcb_keycode_t& key : keys) {
        if (key == numLock)
            key = 0;
    }
    keys[5 * perModifier] = numLock;
    xcb_set_modifier_mapping_reply_t* set = xcb_set_modifier_mapping_reply(
        c, xcb_set_modifier_mapping(c, std::uint8_t(perModifier), keys.data()), nullptr);
    ASSERT_TRUE(set && set->status == XCB_MAPPING_STATUS_SUCCESS);
    std::free(set);

    int presses = 0;
    ASSERT_TRUE(FRegistrar->Register(&FOwnerA, CTRL_ALT, VK_D, [&] { ++presses; }));
    // The marker's Mod2 variants are dropped once the registrar has caught up.
    const xcb_keycode_t keyM = FOther->Keycode(XK_m);
    ASSERT_TRUE(PumpUntil([&] { return FOther->CanGrab(keyM, X_CTRL_ALT | XCB_MOD_MASK_2); }));

    ASSERT_EQ(Xdotool({"key", "Num_Lock"}), 0);
    ASSERT_EQ(FOther->ModifierState() & (XCB_MOD_MASK_2 | XCB_MOD_MASK_3), XCB_MOD_MASK_3);
    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(presses, 1);
}

TEST_F(X11HotKeyRegistrarTest, CombinationHeldElsewhereIsRefusedWithNothingLeftGrabbed)
{
    // The other client holds only the Caps Lock variant.
    ASSERT_TRUE(FOther->Grab(FKeyD, X_CTRL_ALT | XCB_MOD_MASK_LOCK));
    EXPECT_FALSE(FRegistrar->Register(&FOwnerA, CTRL_ALT, VK_D, [] {}));

    // The variants that were granted before the refusal are given back.
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT));
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT | XCB_MOD_MASK_2));

    FOther->Ungrab(FKeyD, X_CTRL_ALT | XCB_MOD_MASK_LOCK);
    EXPECT_TRUE(FRegistrar->Register(&FOwnerA, CTRL_ALT, VK_D, [] {}));
}

TEST_F(X11HotKeyRegistrarTest, ExpectedCombinationsAnswerAsWithoutAndUnclaimedOnesAreReleased)
{
    // The other client holds a lock variant of Ctrl+Alt+D.
    ASSERT_TRUE(FOther->Grab(FKeyD, X_CTRL_ALT | XCB_MOD_MASK_LOCK));
    const std::vector<HotKeyCombination> combinations = {
        {CTRL_ALT, VK_E},  // free
        {CTRL_ALT, VK_D},  // held elsewhere
        {CTRL_ALT, VK_D},  // the same again
        {CTRL_ALT, VK_E},  // taken by the first
        {CTRL_ALT, 0},     // no key
        {CTRL_ALT, VK_F},  // free
        {CTRL_ALT, VK_G},  // expected, never asked for
    };
    FRegistrar->Expect(combinations);
    int owners[6] = {};
    int presses[6] = {};
    std::vector<bool> answers;
    for (int i = 0; i < 6; ++i)
        answers.push_back(FRegistrar->Register(&owners[i], combinations[i].Modifiers, combinations[i].Vk,
                                               [&presses, i] { ++presses[i]; }));
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false, false, false, true}));

    // Nothing of the refused D is left grabbed; G is given back once the
    // event loop runs; the granted keys answer their own owners.
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT));
    const xcb_keycode_t keyG = FOther->Keycode(XK_g);
    EXPECT_TRUE(PumpUntil([&] { return FOther->CanGrab(keyG, X_CTRL_ALT); }));
    PressAndSettle({"ctrl+alt+d", "ctrl+alt+e", "ctrl+alt+f", "ctrl+alt+g"});
    EXPECT_EQ(std::vector<int>(presses, presses + 6), (std::vector<int>{1, 0, 0, 0, 0, 1}));

    // Withdrawn, an expected key is free like any other.
    FRegistrar->Unregister(&owners[0]);
    EXPECT_TRUE(FOther->CanGrab(FOther->Keycode(XK_e), X_CTRL_ALT));
}

TEST_F(X11HotKeyRegistrarTest, SecondOwnerOfACombinationIsRefusedUntilTheFirstWithdraws)
{
    int pressesA = 0;
    int pressesB = 0;
    ASSERT_TRUE(FRegistrar->Register(&FOwnerA, CTRL_ALT, VK_D, [&] { ++pressesA; }));
    EXPECT_FALSE(FRegistrar->Register(&FOwnerB, CTRL_ALT, VK_D, [&] { ++pressesB; }));
    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(pressesA, 1);
    EXPECT_EQ(pressesB, 0);

    FRegistrar->Unregister(&FOwnerA);
    ASSERT_TRUE(FRegistrar->Register(&FOwnerB, CTRL_ALT, VK_D, [&] { ++pressesB; }));
    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(pressesA, 1);
    EXPECT_EQ(pressesB, 1);
}

TEST_F(X11HotKeyRegistrarTest, KeysThatCannotBeGrabbedAreRefused)
{
    struct Case {
        const char* what;
        unsigned modifiers;
        std::uint8_t vk;
    };
    const Case cases[] = {
        {"virtual-key code 0", kModControl, 0x00},
        {"code without keysym", kModControl, 0xFF},
        {"keysym on no key of this keyboard", kModControl, 0x29 /* Select */},
        {"Windows-key modifier", 8 | kModControl, VK_D},
    };
    ASSERT_EQ(FOther->Keycode(XK_Select), 0) << "pick another unmapped key";
    for (const Case& c : cases)
        EXPECT_FALSE(FRegistrar->Register(&FOwnerA, c.modifiers, c.vk, [] {})) << c.what;
}

TEST_F(X11HotKeyRegistrarTest, HeldKeyFiresOnce)
{
    // First show that this server repeats a held key: a plain grabbing
    // client sees several presses.
    ASSERT_TRUE(FOther->Grab(FKeyD, X_CTRL_ALT));
    QElapsedTimer held;
    held.start();
    ASSERT_EQ(Xdotool({"keydown", "--delay", "0", "ctrl+alt+d"}), 0);
    int seen = 0;
    const QDeadlineTimer deadline(5000);
    while (seen < 4 && !deadline.hasExpired()) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(FOther->Connection())) {
            seen += (event->response_type & 0x7F) == XCB_KEY_PRESS;
            std::free(event);
        } else {
            usleep(1000);
        }
    }
    const qint64 repeatTime = held.elapsed();
    ASSERT_EQ(Xdotool({"keyup", "--delay", "0", "ctrl+alt+d"}), 0);
    ASSERT_EQ(seen, 4) << "the server does not repeat held keys";
    FOther->Ungrab(FKeyD, X_CTRL_ALT);

    int presses = 0;
    ASSERT_TRUE(FRegistrar->Register(&FOwnerA, CTRL_ALT, VK_D, [&] { ++presses; }));
    ASSERT_EQ(Xdotool({"keydown", "--delay", "0", "ctrl+alt+d"}), 0);
    held.restart();
    PumpUntil([&] { return held.elapsed() > 2 * repeatTime; });
    ASSERT_EQ(Xdotool({"keyup", "--delay", "0", "ctrl+alt+d"}), 0);
    PressAndSettle({});
    EXPECT_EQ(presses, 1);

    // Released, the key fires again.
    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(presses, 2);
}

TEST_F(X11HotKeyRegistrarTest, KeysFollowAKeyboardMappingChange)
{
    int presses = 0;
    ASSERT_TRUE(FRegistrar->Register(&FOwnerA, CTRL_ALT, VK_D, [&] { ++presses; }));

    // Swap the keys of d and x.
    const xcb_keycode_t keyX = FOther->Keycode(XK_x);
    ASSERT_NE(keyX, 0);
    const xcb_keysym_t onD[] = {XK_x, XK_X};
    const xcb_keysym_t onX[] = {XK_d, XK_D};
    xcb_change_keyboard_mapping(FOther->Connection(), 1, FKeyD, 2, onD);
    xcb_change_keyboard_mapping(FOther->Connection(), 1, keyX, 2, onX);
    xcb_flush(FOther->Connection());

    // Once the old key is released, the new one is held in its place.
    ASSERT_TRUE(PumpUntil([&] { return FOther->CanGrab(FKeyD, X_CTRL_ALT); }));
    EXPECT_FALSE(FOther->CanGrab(keyX, X_CTRL_ALT));
    ASSERT_EQ(FOther->Keycode(XK_d), keyX);
    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(presses, 1);
}

TEST_F(X11HotKeyRegistrarTest, HandlerMayRunANestedLoopAndChangeTheRegistrations)
{
    // As a modal dialog does: another hot key is handled meanwhile, and
    // the table changes under the running handler.
    int pressesA = 0;
    int pressesE = 0;
    int pressesF = 0;
    ASSERT_TRUE(FRegistrar->Register(&FOwnerB, CTRL_ALT, VK_E, [&] { ++pressesE; }));
    ASSERT_TRUE(FRegistrar->Register(&FOwnerA, CTRL_ALT, VK_D, [&] {
        ++pressesA;
        FRegistrar->Unregister(&FOwnerA);
        EXPECT_TRUE(FRegistrar->Register(&FOwnerA, CTRL_ALT, VK_F, [&] { ++pressesF; }));
        EXPECT_EQ(Xdotool({"key", "--delay", "0", "ctrl+alt+e"}), 0);
        EXPECT_TRUE(PumpUntil([&] { return pressesE == 1; }));
    }));

    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(pressesA, 1);
    EXPECT_EQ(pressesE, 1);
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT));
    PressAndSettle({"ctrl+alt+f", "ctrl+alt+d"});
    EXPECT_EQ(pressesF, 1);
    EXPECT_EQ(pressesA, 1);
}

TEST_F(X11HotKeyRegistrarTest, LostConnectionIsReportedOnce)
{
    int lost = 0;
    FRegistrar->SetConnectionLostHandler([&] { ++lost; });
    FXvfb.Stop();
    ASSERT_TRUE(PumpUntil([&] { return lost > 0; }));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(FRegistrar->Register(&FOwnerA, CTRL_ALT, VK_D, [] {}));
}

TEST(X11HotKeyRegistrarCreateTest, NoDisplayGivesAOneLineError)
{
    testing::EnsureCoreApplication();
    std::string error;
    EXPECT_FALSE(X11HotKeyRegistrar::Create(&error, ":9999"));
    EXPECT_EQ(error, "Cannot open the X display \":9999\".");
}

}  // namespace
}  // namespace vantroo
