#include <gtest/gtest.h>

#include "Fakes.h"
#include "hotkeys/FolderHotKey.h"

using namespace vantroo;
using vantroo::testing::FakeRegistrar;

namespace {
constexpr ShortcutCode kCtrlAltD = 0x4000 | 0x8000 | 0x44;
}

TEST(FolderHotKey, StartsWaitingAndRegistersOnKey)
{
    FakeRegistrar registrar;
    FolderHotKey binding(registrar);
    EXPECT_TRUE(binding.Enabled());
    EXPECT_FALSE(binding.Registered());
    EXPECT_EQ(registrar.Attempts, 0);

    binding.SetKey(kCtrlAltD);
    EXPECT_TRUE(binding.Registered());
    EXPECT_TRUE(registrar.Held(kModControl | kModAlt, 0x44));
}

TEST(FolderHotKey, SecondBindingOfTheSameCombinationWaits)
{
    FakeRegistrar registrar;
    FolderHotKey first(registrar), second(registrar);
    first.SetKey(kCtrlAltD);
    second.SetKey(kCtrlAltD);
    EXPECT_TRUE(first.Registered());
    EXPECT_FALSE(second.Registered());
    EXPECT_TRUE(second.Enabled());
}

TEST(FolderHotKey, SameKeyDoesNothingButEnablingRetries)
{
    FakeRegistrar registrar;
    registrar.Refused.insert({kModControl | kModAlt, 0x44});
    FolderHotKey binding(registrar);
    binding.SetKey(kCtrlAltD);
    EXPECT_FALSE(binding.Registered());
    const int attempts = registrar.Attempts;

    binding.SetKey(kCtrlAltD);  // same code, even while waiting: no attempt
    EXPECT_EQ(registrar.Attempts, attempts);

    registrar.Refused.clear();
    binding.SetEnabled(true);  // enabling again always retries
    EXPECT_EQ(registrar.Attempts, attempts + 1);
    EXPECT_TRUE(binding.Registered());

    binding.SetEnabled(true);  // registered: never renewed
    EXPECT_EQ(registrar.Attempts, attempts + 1);
}

TEST(FolderHotKey, DisabledStoresTheKeyOnly)
{
    FakeRegistrar registrar;
    FolderHotKey binding(registrar);
    binding.SetEnabled(false);
    binding.SetKey(kCtrlAltD);
    EXPECT_FALSE(binding.Registered());
    EXPECT_TRUE(registrar.Grabs.empty());
    binding.SetEnabled(true);
    EXPECT_TRUE(binding.Registered());
    binding.SetEnabled(false);
    EXPECT_FALSE(binding.Registered());
    EXPECT_FALSE(registrar.Held(kModControl | kModAlt, 0x44));
}

TEST(FolderHotKey, ChangingTheKeyMovesTheRegistration)
{
    FakeRegistrar registrar;
    FolderHotKey binding(registrar);
    binding.SetKey(kCtrlAltD);
    binding.SetKey(0x2000 | 0x4000 | 0x0145);  // bits 8-12 do not reach the system
    EXPECT_TRUE(binding.Registered());
    EXPECT_FALSE(registrar.Held(kModControl | kModAlt, 0x44));
    EXPECT_TRUE(registrar.Held(kModShift | kModControl, 0x45));
}

TEST(FolderHotKey, KeyPartZeroAsksForVirtualKeyZero)
{
    FakeRegistrar registrar;  // refuses vk 0, as the X11 registrar does
    FolderHotKey binding(registrar);
    binding.SetKey(0x4000);
    EXPECT_EQ(registrar.Attempts, 1);
    EXPECT_FALSE(binding.Registered());
}

TEST(FolderHotKey, PressReachesHandlerWithSender)
{
    FakeRegistrar registrar;
    FolderHotKey binding(registrar);
    binding.SetKey(kCtrlAltD);
    EXPECT_TRUE(registrar.Press(kModControl | kModAlt, 0x44));  // unassigned handler: harmless

    FolderHotKey* heard = nullptr;
    binding.SetOnHotKey([&](FolderHotKey* sender) { heard = sender; });
    registrar.Press(kModControl | kModAlt, 0x44);
    EXPECT_EQ(heard, &binding);
}

TEST(FolderHotKey, DestructionFreesTheCombination)
{
    FakeRegistrar registrar;
    {
        FolderHotKey binding(registrar);
        binding.SetKey(kCtrlAltD);
        ASSERT_TRUE(registrar.Held(kModControl | kModAlt, 0x44));
    }
    EXPECT_TRUE(registrar.Grabs.empty());
}
