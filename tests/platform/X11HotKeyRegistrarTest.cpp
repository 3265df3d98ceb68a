// The X11 registrar against a real Xvfb, with key presses through XTest
// (xdotool), a second X client competing for the same keys, and the answers
// awaited on the event loop.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <map>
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
constexpr std::uint8_t VK_M = 0x4D;
constexpr unsigned CTRL_ALT = kModControl | kModAlt;
constexpr std::uint16_t X_CTRL_ALT = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

using State = BindingAnswer::State;
constexpr State Bound = State::Bound;
constexpr State Refused = State::Refused;

class X11HotKeyRegistrarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::EnsureCoreApplication();
        ASSERT_FALSE(FXvfb.Display().empty()) << "Xvfb did not start";
        std::string error;
        FRegistrar = X11HotKeyRegistrar::Create(&error, FXvfb.Display().c_str());
        ASSERT_TRUE(FRegistrar) << error;
        FRegistrar->SetHandlers(
            [this](const void* owner) {
                ++FPresses[owner];
                if (const auto action = FOnPress.find(owner); action != FOnPress.end())
                    action->second();
            },
            [this](const void* owner, const BindingAnswer& answer) { FAnswers[owner] = answer; });
        FOther = std::make_unique<OtherXClient>(FXvfb.Display());
        ASSERT_TRUE(FOther->Ok());
        FKeyD = FOther->Keycode(XK_d);
        ASSERT_NE(FKeyD, 0);
        // Ctrl+Alt+M marks the end of a key sequence: once its press has
        // been handled, so has every event before it. It is in every set.
        ASSERT_EQ(Ask({}), std::vector<State>{});
        ASSERT_EQ(FAnswers[&FMarker].What, Bound);
    }

    BindingRequest Key(int owner, unsigned modifiers, std::uint8_t vk) const
    {
        return {&FOwners[owner], {modifiers, vk}, ""};
    }

    // Asks for the marker and keys as the whole set, waits for the answers
    // of the owners that are new or changed, and gives the answer in force
    // of each key.
    std::vector<State> Ask(std::vector<BindingRequest> keys)
    {
        keys.insert(keys.begin(), {&FMarker, {CTRL_ALT, VK_M}, ""});
        std::vector<const void*> waiting;
        for (const BindingRequest& key : keys) {
            const auto before = std::find_if(FSet.begin(), FSet.end(),
                                             [&](const BindingRequest& old) { return old.Owner == key.Owner; });
            if (before == FSet.end() || !(before->Combination == key.Combination)) {
                waiting.push_back(key.Owner);
                FAnswers.erase(key.Owner);
            }
        }
        FSet = keys;
        FRegistrar->Request(keys);
        for (const void* owner : waiting)
            EXPECT_FALSE(FAnswers.count(owner)) << "answered from inside Request";
        EXPECT_TRUE(PumpUntil([&] {
            return std::all_of(waiting.begin(), waiting.end(), [&](const void* owner) { return FAnswers.count(owner); });
        })) << "an answer did not come";
        std::vector<State> states;
        for (std::size_t i = 1; i < keys.size(); ++i)
            states.push_back(FAnswers.count(keys[i].Owner) ? FAnswers[keys[i].Owner].What : State::Unknown);
        return states;
    }

    int Xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        return testing::RunOnDisplay(FXvfb.Display(), args);
    }

    // Types keys (xdotool key syntax), then the marker, and waits for the marker.
    void PressAndSettle(std::vector<std::string> keys)
    {
        const int markers = FPresses[&FMarker];
        keys.insert(keys.begin(), {"key", "--delay", "0"});
        keys.push_back("ctrl+alt+m");
        ASSERT_EQ(Xdotool(keys), 0);
        ASSERT_TRUE(PumpUntil([&] { return FPresses[&FMarker] > markers; })) << "marker key lost";
    }

    int Presses(int owner) { return FPresses[&FOwners[owner]]; }

    testing::XvfbServer FXvfb;
    std::unique_ptr<X11HotKeyRegistrar> FRegistrar;
    std::unique_ptr<OtherXClient> FOther;
    xcb_keycode_t FKeyD = 0;
    // Owners are only compared; any distinct addresses do.
    const int FMarker = 0;
    const int FOwners[6] = {};
    std::vector<BindingRequest> FSet;
    std::map<const void*, BindingAnswer> FAnswers;  // the last answer of each owner
    std::map<const void*, int> FPresses;
    std::map<const void*, std::function<void()>> FOnPress;
};

TEST_F(X11HotKeyRegistrarTest, PressCallsItsOwnerOnceAndLeavingTheSetFreesTheKey)
{
    ASSERT_EQ(Ask({Key(0, CTRL_ALT, VK_D)}), std::vector<State>{Bound});
    EXPECT_FALSE(FOther->CanGrab(FKeyD, X_CTRL_ALT));

    // Other modifiers on the same key are not the bound combination.
    PressAndSettle({"ctrl+alt+d", "shift+ctrl+alt+d", "alt+d"});
    EXPECT_EQ(Presses(0), 1);

    // Released before Request returns.
    FSet = {FSet.front()};
    FRegistrar->Request(FSet);
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT));
    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(Presses(0), 1);

    // Destroying the registrar releases what it still holds.
    ASSERT_EQ(Ask({Key(0, CTRL_ALT, VK_D)}), std::vector<State>{Bound});
    FRegistrar.reset();
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT));
}

TEST_F(X11HotKeyRegistrarTest, PressWorksWithCapsLockAndNumLockOn)
{
    ASSERT_EQ(Ask({Key(0, CTRL_ALT, VK_D)}), std::vector<State>{Bound});
    PressAndSettle({"Caps_Lock", "Num_Lock"});
    const std::uint16_t locks = FOther->ModifierState();
    ASSERT_TRUE(locks & XCB_MOD_MASK_LOCK);
    ASSERT_TRUE(locks & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL))
        << "Num Lock is not on";

    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(Presses(0), 1);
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

    // The marker's Mod2 variants are dropped once the registrar has caught up.
    const xcb_keycode_t keyM = FOther->Keycode(XK_m);
    ASSERT_TRUE(PumpUntil([&] { return FOther->CanGrab(keyM, X_CTRL_ALT | XCB_MOD_MASK_2); }));
    ASSERT_EQ(Ask({Key(0, CTRL_ALT, VK_D)}), std::vector<State>{Bound});

    ASSERT_EQ(Xdotool({"key", "Num_Lock"}), 0);
    ASSERT_EQ(FOther->ModifierState() & (XCB_MOD_MASK_2 | XCB_MOD_MASK_3), XCB_MOD_MASK_3);
    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(Presses(0), 1);
}

TEST_F(X11HotKeyRegistrarTest, CombinationHeldElsewhereIsRefusedWithNothingLeftGrabbed)
{
    // The other client holds only the Caps Lock variant.
    ASSERT_TRUE(FOther->Grab(FKeyD, X_CTRL_ALT | XCB_MOD_MASK_LOCK));
    EXPECT_EQ(Ask({Key(0, CTRL_ALT, VK_D)}), std::vector<State>{Refused});
    // X does not tell who holds it.
    EXPECT_EQ(FAnswers[&FOwners[0]].Holder.What, HotKeyHolder::Kind::Unknown);

    // The variants that were granted before the refusal are given back.
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT));
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT | XCB_MOD_MASK_2));

    FOther->Ungrab(FKeyD, X_CTRL_ALT | XCB_MOD_MASK_LOCK);
    EXPECT_EQ(Ask({Key(1, CTRL_ALT, VK_D)}), std::vector<State>{Bound});
}

TEST_F(X11HotKeyRegistrarTest, AWholeSetIsAnsweredEachOwnerByItsOwnKeys)
{
    // The other client holds a lock variant of Ctrl+Alt+D.
    ASSERT_TRUE(FOther->Grab(FKeyD, X_CTRL_ALT | XCB_MOD_MASK_LOCK));
    EXPECT_EQ(Ask({
                  Key(0, CTRL_ALT, VK_E),  // free
                  Key(1, CTRL_ALT, VK_D),  // held elsewhere
                  Key(2, CTRL_ALT, VK_D),  // the same again
                  Key(3, CTRL_ALT, VK_E),  // taken by the first
                  Key(4, CTRL_ALT, 0),     // no key
                  Key(5, CTRL_ALT, VK_F),  // free
              }),
              (std::vector<State>{Bound, Refused, Refused, Refused, Refused, Bound}));

    // Nothing of the refused D is left grabbed; the granted keys answer
    // their own owners.
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT));
    PressAndSettle({"ctrl+alt+d", "ctrl+alt+e", "ctrl+alt+f"});
    EXPECT_EQ((std::vector<int>{Presses(0), Presses(1), Presses(2), Presses(3), Presses(4), Presses(5)}),
              (std::vector<int>{1, 0, 0, 0, 0, 1}));

    // Out of the set, a key of the first answer is free like any other.
    EXPECT_EQ(Ask({Key(5, CTRL_ALT, VK_F)}), std::vector<State>{Bound});
    EXPECT_TRUE(FOther->CanGrab(FOther->Keycode(XK_e), X_CTRL_ALT));
}

TEST_F(X11HotKeyRegistrarTest, ACombinationMovesToAnotherOwnerInOneRequest)
{
    EXPECT_EQ(Ask({Key(0, CTRL_ALT, VK_D), Key(1, CTRL_ALT, VK_D)}), (std::vector<State>{Bound, Refused}));
    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(Presses(0), 1);
    EXPECT_EQ(Presses(1), 0);

    // The first owner takes another key, the second's is new: the first's
    // D is given back before the second asks for it.
    EXPECT_EQ(Ask({Key(0, CTRL_ALT, VK_E), Key(2, CTRL_ALT, VK_D)}), (std::vector<State>{Bound, Bound}));
    PressAndSettle({"ctrl+alt+d", "ctrl+alt+e"});
    EXPECT_EQ(Presses(0), 2);
    EXPECT_EQ(Presses(2), 1);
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
        EXPECT_EQ(Ask({Key(0, c.modifiers, c.vk)}), std::vector<State>{Refused}) << c.what;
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

    ASSERT_EQ(Ask({Key(0, CTRL_ALT, VK_D)}), std::vector<State>{Bound});
    ASSERT_EQ(Xdotool({"keydown", "--delay", "0", "ctrl+alt+d"}), 0);
    held.restart();
    PumpUntil([&] { return held.elapsed() > 2 * repeatTime; });
    ASSERT_EQ(Xdotool({"keyup", "--delay", "0", "ctrl+alt+d"}), 0);
    PressAndSettle({});
    EXPECT_EQ(Presses(0), 1);

    // Released, the key fires again.
    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(Presses(0), 2);
}

class KeyboardMap {
public:
    explicit KeyboardMap(OtherXClient& client) : FClient(client) {}
    // Puts keysyms (unshifted, shifted) on keycode.
    void Put(xcb_keycode_t keycode, xcb_keysym_t lower, xcb_keysym_t upper)
    {
        const xcb_keysym_t syms[] = {lower, upper};
        xcb_change_keyboard_mapping(FClient.Connection(), 1, keycode, 2, syms);
        xcb_flush(FClient.Connection());
    }

private:
    OtherXClient& FClient;
};

TEST_F(X11HotKeyRegistrarTest, KeysFollowAKeyboardMappingChange)
{
    ASSERT_EQ(Ask({Key(0, CTRL_ALT, VK_D)}), std::vector<State>{Bound});

    // Swap the keys of d and x.
    const xcb_keycode_t keyX = FOther->Keycode(XK_x);
    ASSERT_NE(keyX, 0);
    KeyboardMap map(*FOther);
    map.Put(FKeyD, XK_x, XK_X);
    map.Put(keyX, XK_d, XK_D);

    // Once the old key is released, the new one is held in its place, and
    // the owner hears nothing new.
    ASSERT_TRUE(PumpUntil([&] { return FOther->CanGrab(FKeyD, X_CTRL_ALT); }));
    EXPECT_FALSE(FOther->CanGrab(keyX, X_CTRL_ALT));
    ASSERT_EQ(FOther->Keycode(XK_d), keyX);
    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(Presses(0), 1);
    EXPECT_EQ(FAnswers[&FOwners[0]].What, Bound);
}

TEST_F(X11HotKeyRegistrarTest, AKeyTheNewMapPutsOnAHeldKeyIsRefusedLaterAndBoundOnceFreeAgain)
{
    ASSERT_EQ(Ask({Key(0, CTRL_ALT, VK_D), Key(1, CTRL_ALT, VK_E)}), (std::vector<State>{Bound, Bound}));
    const xcb_keycode_t keyX = FOther->Keycode(XK_x);
    ASSERT_NE(keyX, 0);
    // The other client holds Ctrl+Alt on the key that d moves to.
    ASSERT_TRUE(FOther->Grab(keyX, X_CTRL_ALT));
    KeyboardMap map(*FOther);
    map.Put(FKeyD, XK_x, XK_X);
    map.Put(keyX, XK_d, XK_D);
    ASSERT_TRUE(PumpUntil([&] { return FAnswers[&FOwners[0]].What == Refused; })) << "no later refusal";
    // None of d's new grabs is left, nor any of its old key; E is untouched.
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT));
    EXPECT_TRUE(FOther->CanGrab(keyX, X_CTRL_ALT | XCB_MOD_MASK_LOCK));
    PressAndSettle({"ctrl+alt+d", "ctrl+alt+e"});
    EXPECT_EQ(Presses(0), 0);
    EXPECT_EQ(Presses(1), 1);
    EXPECT_EQ(FAnswers[&FOwners[1]].What, Bound);

    // The map changes back: d's key is free again, and bound.
    FOther->Ungrab(keyX, X_CTRL_ALT);
    map.Put(FKeyD, XK_d, XK_D);
    map.Put(keyX, XK_x, XK_X);
    // Two changes of the map: the answer may come from the first, with d on
    // both keys; the press waits until the registrar has seen the second.
    ASSERT_TRUE(PumpUntil([&] { return FOther->Keycode(XK_d) == FKeyD && FOther->Keycode(XK_x) == keyX; }));
    PressAndSettle({});
    ASSERT_TRUE(PumpUntil([&] { return FAnswers[&FOwners[0]].What == Bound; })) << "not bound again";
    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(Presses(0), 1);

    // Lost and then left, an owner is released for good: its key stays free
    // after another map change.
    ASSERT_TRUE(FOther->Grab(keyX, X_CTRL_ALT));
    map.Put(FKeyD, XK_x, XK_X);
    map.Put(keyX, XK_d, XK_D);
    ASSERT_TRUE(PumpUntil([&] { return FAnswers[&FOwners[0]].What == Refused; }));
    EXPECT_EQ(Ask({Key(1, CTRL_ALT, VK_E)}), std::vector<State>{Bound});
    FOther->Ungrab(keyX, X_CTRL_ALT);
    map.Put(FKeyD, XK_d, XK_D);
    map.Put(keyX, XK_x, XK_X);
    ASSERT_TRUE(PumpUntil([&] { return FOther->Keycode(XK_d) == FKeyD; }));
    PressAndSettle({});  // the registrar has seen the new map
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT));
}

TEST_F(X11HotKeyRegistrarTest, HandlerMayRunANestedLoopAndChangeTheSet)
{
    // As a modal dialog does: another hot key is handled meanwhile, and
    // the set changes under the running handler.
    FOnPress[&FOwners[0]] = [this] {
        EXPECT_EQ(Ask({Key(1, CTRL_ALT, VK_E), Key(0, CTRL_ALT, VK_F)}), (std::vector<State>{Bound, Bound}));
        EXPECT_EQ(Xdotool({"key", "--delay", "0", "ctrl+alt+e"}), 0);
        EXPECT_TRUE(PumpUntil([&] { return Presses(1) == 1; }));
    };
    ASSERT_EQ(Ask({Key(1, CTRL_ALT, VK_E), Key(0, CTRL_ALT, VK_D)}), (std::vector<State>{Bound, Bound}));

    PressAndSettle({"ctrl+alt+d"});
    EXPECT_EQ(Presses(0), 1);
    EXPECT_EQ(Presses(1), 1);
    EXPECT_TRUE(FOther->CanGrab(FKeyD, X_CTRL_ALT));
    FOnPress.clear();
    PressAndSettle({"ctrl+alt+f", "ctrl+alt+d"});
    EXPECT_EQ(Presses(0), 2);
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
    EXPECT_EQ(Ask({Key(0, CTRL_ALT, VK_D)}), std::vector<State>{Refused});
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
