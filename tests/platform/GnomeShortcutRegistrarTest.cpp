// GNOME's custom shortcuts as the registrar writes and watches them, on
// GSettings' in-memory back end with GNOME's real schemas: what gsd-media-keys
// would read, and the user's edits in GNOME Settings as later answers.

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/gnome/GnomeKeybindings.h"
#include "platform/gnome/GnomeShortcutRegistrar.h"
#include "platform/linux/GLibPointers.h"

namespace vantroo {
namespace {

using State = BindingAnswer::State;
constexpr unsigned CTRL_ALT = kModControl | kModAlt;

// Runs the GLib main context until done() holds; false after many rounds.
bool PumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 100000 && !done(); ++i)
        g_main_context_iteration(nullptr, FALSE);
    return done();
}

class GnomeShortcutRegistrarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("GSETTINGS_BACKEND", "memory", 1); }

    void SetUp() override
    {
        std::string why;
        if (!GnomeKeybindingStore::Usable(&why) && why.find("memory") == std::string::npos)
            GTEST_SKIP() << "GNOME's schemas are not installed: " << why;
        FWm.reset(g_settings_new("org.gnome.desktop.wm.keybindings"));
        FMediaKeys.reset(g_settings_new(kMediaKeysSchema));
        FRegistrar = std::make_unique<GnomeShortcutRegistrar>(std::vector<std::string>{"vantroo-hotkey"}, nullptr);
        FRegistrar->SetHandlers([this](const void* owner) { ++FPresses[owner]; },
                                [this](const void* owner, const BindingAnswer& answer) { FAnswers[owner] = answer; });
    }

    void TearDown() override
    {
        FRegistrar.reset();
        if (FWm)
            g_settings_reset(FWm.get(), "switch-to-workspace-1");
    }

    std::vector<State> Ask(const std::vector<BindingRequest>& set)
    {
        for (const BindingRequest& request : set)
            FAnswers.erase(request.Owner);
        FRegistrar->Request(set);
        for (const BindingRequest& request : set)
            EXPECT_FALSE(FAnswers.count(request.Owner)) << "answered from inside Request";
        EXPECT_TRUE(PumpUntil([&] {
            return std::all_of(set.begin(), set.end(), [&](const BindingRequest& r) { return FAnswers.count(r.Owner); });
        }));
        std::vector<State> states;
        for (const BindingRequest& request : set)
            states.push_back(FAnswers[request.Owner].What);
        return states;
    }

    // The entry at code's path, as gsd-media-keys reads it.
    GObjectPtr<GSettings> Entry(ShortcutCode code)
    {
        return GObjectPtr<GSettings>(g_settings_new_with_path(
            "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding", VantrooEntryPath(code).c_str()));
    }
    static std::string Text(GSettings* settings, const char* key)
    {
        return GCharPtr(g_settings_get_string(settings, key)).get();
    }
    std::vector<std::string> Listed()
    {
        std::vector<std::string> paths;
        gchar** list = g_settings_get_strv(FMediaKeys.get(), "custom-keybindings");
        for (gchar** path = list; *path; ++path)
            paths.push_back(*path);
        g_strfreev(list);
        return paths;
    }

    GObjectPtr<GSettings> FWm, FMediaKeys;
    std::unique_ptr<GnomeShortcutRegistrar> FRegistrar;
    std::map<const void*, BindingAnswer> FAnswers;
    std::map<const void*, int> FPresses;
    const int FOwnerA = 0, FOwnerB = 0;
};

const ShortcutCode kCtrlAltD = kCodeCtrl | kCodeAlt | 'D';

TEST_F(GnomeShortcutRegistrarTest, AFreeKeyIsAnEntryNamedAfterItsFolderAndAHeldOneIsRefusedWithItsHolder)
{
    const gchar* held[] = {"<Control><Alt>u", nullptr};
    g_settings_set_strv(FWm.get(), "switch-to-workspace-1", held);
    ASSERT_EQ(Ask({{&FOwnerA, {CTRL_ALT, 'D'}, "/home/u/Documents/"}, {&FOwnerB, {CTRL_ALT, 'U'}, "/home/u/U"}}),
              (std::vector<State>{State::Bound, State::Refused}));
    EXPECT_EQ(FAnswers[&FOwnerB].Holder.What, HotKeyHolder::Kind::Action);
    EXPECT_FALSE(FAnswers[&FOwnerB].Holder.Action.empty());

    const auto entry = Entry(kCtrlAltD);
    EXPECT_EQ(Text(entry.get(), "name"), "Vantroo: Documents");
    EXPECT_EQ(Text(entry.get(), "command"), FRegistrar->CommandFor(kCtrlAltD));
    EXPECT_EQ(Text(entry.get(), "binding"), "<Control><Alt>d");
    EXPECT_EQ(Listed(), std::vector<std::string>{VantrooEntryPath(kCtrlAltD)});

    // The command's press reaches the owner; a code nobody holds has none.
    const std::function<void()> press = FRegistrar->PressOf(kCtrlAltD);
    ASSERT_TRUE(press);
    press();
    EXPECT_EQ(FPresses[&FOwnerA], 1);
    EXPECT_FALSE(FRegistrar->PressOf(kCodeCtrl | kCodeAlt | 'U'));

    // The folder changes, the key does not: renamed, not answered again.
    FAnswers.clear();
    FRegistrar->Request({{&FOwnerA, {CTRL_ALT, 'D'}, "/srv/Music"}, {&FOwnerB, {CTRL_ALT, 'U'}, "/home/u/U"}});
    EXPECT_EQ(Text(entry.get(), "name"), "Vantroo: Music");
    for (int i = 0; i < 100; ++i)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(FAnswers.empty());

    // Out of the set, the entry is gone.
    FRegistrar->Request({});
    EXPECT_EQ(Text(entry.get(), "command"), "");
    EXPECT_TRUE(Listed().empty());
}

TEST_F(GnomeShortcutRegistrarTest, TheUsersEditsInGnomeSettingsAreLaterAnswers)
{
    ASSERT_EQ(Ask({{&FOwnerA, {CTRL_ALT, 'D'}, "/d"}}), std::vector<State>{State::Bound});
    const auto entry = Entry(kCtrlAltD);

    // Another key for the entry: still bound, by the desktop's trigger.
    g_settings_set_string(entry.get(), "binding", "<Control><Alt>x");
    ASSERT_TRUE(PumpUntil([&] { return FAnswers[&FOwnerA].DesktopTrigger == "Ctrl+Alt+X"; }))
        << FAnswers[&FOwnerA].DesktopTrigger;
    g_settings_set_string(entry.get(), "binding", "<Control><Alt>d");
    ASSERT_TRUE(PumpUntil([&] { return FAnswers[&FOwnerA].DesktopTrigger.empty(); }));

    // The user removes the entry and gives its key to one of GNOME's own.
    const gchar* held[] = {"<Control><Alt>d", nullptr};
    g_settings_set_strv(FWm.get(), "switch-to-workspace-1", held);
    g_settings_reset(entry.get(), "command");
    ASSERT_TRUE(PumpUntil([&] { return FAnswers[&FOwnerA].What == State::Refused; }));
    EXPECT_EQ(FAnswers[&FOwnerA].Holder.What, HotKeyHolder::Kind::Action);
    EXPECT_FALSE(FRegistrar->PressOf(kCtrlAltD));
}

TEST(GnomeFolderName, TheLastPartOfTheFolder)
{
    EXPECT_EQ(GnomeShortcutRegistrar::FolderName("/home/u/Documents/"), "Documents");
    EXPECT_EQ(GnomeShortcutRegistrar::FolderName("/home/u/Documents"), "Documents");
    EXPECT_EQ(GnomeShortcutRegistrar::FolderName("/"), "/");
    EXPECT_EQ(GnomeShortcutRegistrar::FolderName("relative"), "relative");
}

}  // namespace
}  // namespace vantroo
