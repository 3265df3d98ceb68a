// The command line's shortcut commands: key texts, the arguments, the blocks
// that carry them, and what the controller does with them.

#include <gtest/gtest.h>

#include "Fakes.h"

using namespace vantroo;
using namespace vantroo::testing;

namespace {

constexpr ShortcutCode kCtrlAltD = 0x4000 | 0x8000 | 0x44;
constexpr ShortcutCode kCtrlAltE = 0x4000 | 0x8000 | 0x45;
constexpr ShortcutCode kAltD = 0x8000 | 0x44;

class LayoutLabels : public IKeyLabels {
public:
    std::string KeyLabel(std::uint8_t vk) const override
    {
        switch (vk) {
        case 0x90: return "Num Lock";
        case 0xBA: return "Ü";
        case 0xBB: return "+";
        case 0x10: return "Shift";  // a modifier key's own label is no key
        default: return "";
        }
    }
};

ShortcutCommand Add(const std::string& folder, std::optional<std::string> key = std::nullopt, bool force = false)
{
    return {ShortcutCommand::Verb::Add, folder, std::move(key), force};
}

ShortcutCommand Remove(const std::string& folder, std::optional<std::string> key = std::nullopt)
{
    return {ShortcutCommand::Verb::Remove, folder, std::move(key), false};
}

const ShortcutCommand kList{ShortcutCommand::Verb::List, "", std::nullopt, false};

ShortcutCommand Open(const std::string& key)
{
    return {ShortcutCommand::Verb::Open, "", key, false};
}

}  // namespace

TEST(TextToShortCut, ReadsTheListsSpellingForgivingCaseBlanksAndOrder)
{
    LayoutLabels labels;
    const struct {
        const char* text;
        std::optional<ShortcutCode> code;
    } cases[] = {
        {"Ctrl+Alt+D", kCtrlAltD},
        {" ctrl + ALT + d ", kCtrlAltD},
        {"Alt+Ctrl+D", kCtrlAltD},
        {"Shift+Ctrl+Alt+Home", 0x2000 | 0x4000 | 0x8000 | 0x24},
        {"ctrl+alt+pgdn", 0x4000 | 0x8000 | 0x22},
        {"Ctrl+Alt+F12", 0x4000 | 0x8000 | 0x7B},
        {"Ctrl+Alt+5", 0x4000 | 0x8000 | 0x35},  // the digit row's, not the keypad's
        {"Ctrl+Alt+Num Lock", 0x4000 | 0x8000 | 0x90},
        {"ctrl+alt+numlock", 0x4000 | 0x8000 | 0x90},
        {"Ctrl+Alt+Ü", 0x4000 | 0x8000 | 0xBA},
        {"Ctrl++", 0x4000 | 0xBB},  // the "+" key
        {"D", 0x44},
        {"", std::nullopt},
        {"Ctrl+Alt+", std::nullopt},
        {"Ctrl+Alt+Foo", std::nullopt},
        {"Ctrl+Shift", std::nullopt},  // a modifier as the key
        {"Ctrl-Alt-D", std::nullopt},
        {"Meta+D", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToShortCut(c.text, &labels), c.code) << c.text;
    // Without the layout's labels only the fixed names are known.
    EXPECT_EQ(TextToShortCut("Ctrl+Alt+Num Lock", nullptr), std::nullopt);
    EXPECT_EQ(TextToShortCut("Ctrl+Alt+D", nullptr), kCtrlAltD);
}

TEST(TextToShortCut, ReadsBackEveryTextTheListWrites)
{
    LayoutLabels labels;
    for (unsigned code = 1; code <= 0xFFFF; ++code) {
        if ((code & 0x1F00) || (code & 0xFF) == 0x10)
            continue;  // bits the text never shows; a modifier key as the key
        const std::string text = ShortCutToText(ShortcutCode(code), &labels);
        if (text.empty())
            continue;
        const std::optional<ShortcutCode> read = TextToShortCut(text, &labels);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(ShortCutToText(*read, &labels), text);
    }
}

TEST(ShortcutCommandLine, ParsesEachSwitchAndRefusesWhatDoesNotFit)
{
    using Verb = ShortcutCommand::Verb;
    const struct {
        std::vector<std::string> args;
        std::optional<ShortcutCommand> command;
        const char* error;
    } cases[] = {
        {{"--list"}, kList, ""},
        {{"--list", "x"}, std::nullopt, "--list takes no arguments."},
        {{"--add", "/f"}, ShortcutCommand{Verb::Add, "/f", std::nullopt, false}, ""},
        {{"--add", "/f", "Ctrl+Alt+D"}, ShortcutCommand{Verb::Add, "/f", "Ctrl+Alt+D", false}, ""},
        {{"--add", "/f", "Alt+D", "--force"}, ShortcutCommand{Verb::Add, "/f", "Alt+D", true}, ""},
        {{"--add", "--force", "/f"}, ShortcutCommand{Verb::Add, "/f", std::nullopt, true}, ""},
        {{"--add", "--", "--odd folder"}, ShortcutCommand{Verb::Add, "--odd folder", std::nullopt, false}, ""},
        {{"--add", ""}, ShortcutCommand{Verb::Add, "", std::nullopt, false}, ""},
        {{"--add"}, std::nullopt, "--add needs a folder."},
        {{"--add", "/f", "Ctrl+Alt+D", "extra"}, std::nullopt,
         "--add takes a folder and at most one key, not \"extra\"."},
        {{"--add", "/f", "--quiet"}, std::nullopt, "--add does not take --quiet."},
        {{"--remove", "/f"}, ShortcutCommand{Verb::Remove, "/f", std::nullopt, false}, ""},
        {{"--remove", "/f", ""}, ShortcutCommand{Verb::Remove, "/f", "", false}, ""},
        {{"--remove", "/f", "--force"}, std::nullopt, "--remove does not take --force."},
        {{"--remove"}, std::nullopt, "--remove needs a folder."},
        {{"--open", "Ctrl+Alt+D"}, Open("Ctrl+Alt+D"), ""},
        {{"--open", "--", "Ctrl+Alt+D"}, Open("Ctrl+Alt+D"), ""},
        {{"--open"}, std::nullopt, "--open takes one key, e.g. Ctrl+Alt+D."},
        {{"--open", "Ctrl+Alt+D", "/f"}, std::nullopt, "--open takes one key, e.g. Ctrl+Alt+D."},
        {{"--open", "--force", "Ctrl+Alt+D"}, std::nullopt, "--open does not take --force."},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ParseShortcutCommand(c.args, &error), c.command) << c.args[0] << " " << c.args.size();
        EXPECT_EQ(error, c.error);
    }
}

TEST(ShortcutCommandBlocks, CarryEveryByteAndRefuseDamagedBlocks)
{
    const ShortcutCommand commands[] = {
        kList,
        Add("/home/u/1:2 \t\n\x01 é", "Ctrl+Alt+D", true),
        Remove("/x", ""),
        Remove("", std::nullopt),
        Open("Ctrl+Alt+D"),
        Open(""),
    };
    for (const auto& command : commands)
        EXPECT_EQ(DecodeShortcutCommand(EncodeShortcutCommand(command)), command);
    const ShortcutCommandAnswer answer{1, "\t/a\nCtrl+Alt+D\t/b:c\n", "refused: 3:x"};
    EXPECT_EQ(DecodeShortcutCommandAnswer(EncodeShortcutCommandAnswer(answer)), answer);

    const std::string good = EncodeShortcutCommand(Add("/f", "Ctrl+Alt+D"));
    for (const std::string& damaged : {good.substr(0, good.size() - 1), good + "0:", std::string("4:list1:/1:01:1:0"),
                                       std::string("4:move0:1:00:1:0"), std::string("3:add0:1:20:1:0"),
                                       std::string("99999999999:x"), std::string(":add"), std::string(""),
                                       std::string("04:list0:1:00:1:0"), std::string("3:add0:1:01:D1:0"),
                                       std::string("4:open0:1:00:1:0")})
        EXPECT_EQ(DecodeShortcutCommand(damaged), std::nullopt) << damaged;
    EXPECT_EQ(DecodeShortcutCommandAnswer("1:x0:0:"), std::nullopt);
    EXPECT_EQ(DecodeShortcutCommandAnswer("0:0:0:"), std::nullopt);
}

namespace {

struct CommandLineCommands : ::testing::Test {
    ControllerRig rig;
    void SetUp() override
    {
        rig.Shell.Folders = {"/a", "/b", "/c"};
        rig.Controller.FormCreate();
    }
    ShortcutCommandAnswer Run(const ShortcutCommand& command) { return rig.Controller.RunShortcutCommand(command); }
    std::string Listing() { return Run(kList).Output; }
    bool Held(ShortcutCode code) { return rig.Registrar.Held(CombinationOf(code).Modifiers, CombinationOf(code).Vk); }
};

const ShortcutCommandAnswer kDone{0, "", ""};

ShortcutCommandAnswer Refused(const std::string& why)
{
    return {1, "", why};
}

}  // namespace

TEST_F(CommandLineCommands, AddRunsTheDialogsChecksWithForceForItsQuestions)
{
    const std::string weak = WeakKeyRefusalText("Alt+D");
    const std::string missing = MissingFolderRefusalText("/gone");
    const struct {
        ShortcutCommand command;
        bool warnWeakKey;
        ShortcutCommandAnswer answer;
    } cases[] = {
        {Add("/a", "ctrl+alt+d"), true, kDone},
        {Add("/a"), true, kDone},
        {Add("/a", " "), true, kDone},
        {Add("", "Ctrl+Alt+D"), true, Refused("You must define a folder.")},
        {Add("/a", "Alt+D"), true, Refused(weak)},
        {Add("/a", "Alt+D", true), true, kDone},
        {Add("/a", "Alt+D"), false, kDone},
        {Add("/gone", "Ctrl+Alt+D"), true, Refused(missing)},
        {Add("/gone", "Ctrl+Alt+D", true), true, kDone},
        {Add("/a", "Ctrl+Alt+Dee"), true,
         Refused("\"Ctrl+Alt+Dee\" is no key combination: write it as the list shows keys, e.g. Ctrl+Alt+D.")},
        {Add("/a", "Shift+D", true), false, Refused("Shift+D has neither Ctrl nor Alt: a hot key needs one.")},
    };
    for (const auto& c : cases) {
        ControllerRig r;
        r.Shell.Folders = {"/a"};
        r.Controller.FormCreate();
        SetOption(r.Controller, &Options::WarnWeakKey, c.warnWeakKey);
        EXPECT_EQ(r.Controller.RunShortcutCommand(c.command), c.answer) << c.command.Folder << " " << c.command.KeyText.value_or("-");
        const bool added = c.answer.Status == 0;
        EXPECT_EQ(r.Controller.Shortcuts().Count(), added ? 1 : 0);
        EXPECT_EQ(r.Storage.Writes, added ? 1 : 0) << "saved only when added";
        EXPECT_TRUE(r.Messages.Shown.empty()) << "no box for the command line";
    }
}

TEST_F(CommandLineCommands, AnAddedKeyWorksAtOnceAndTheListAndFileShowIt)
{
    rig.Controller.AddShortcut("/c", 0);
    EXPECT_EQ(Run(Add("/b", "Ctrl+Alt+D")), kDone);
    EXPECT_TRUE(Held(kCtrlAltD));
    EXPECT_EQ(rig.List.Rows, (std::vector<std::string>{"Ctrl+Alt+D\t/b", "(No HotKey)\t/c"}));
    EXPECT_NE(rig.File().find("0Path=/b\n0ShortCut=" + std::to_string(kCtrlAltD)), std::string::npos);
    EXPECT_EQ(Listing(), "Ctrl+Alt+D\t/b\n\t/c\n");
    ASSERT_TRUE(rig.Registrar.Press(CombinationOf(kCtrlAltD).Modifiers, CombinationOf(kCtrlAltD).Vk));
    EXPECT_EQ(rig.Shell.Explored, std::vector<std::string>{"/b"});
}

TEST_F(CommandLineCommands, AKeyTakenIsRefusedWithTheDialogsTextOrItsHolder)
{
    ASSERT_TRUE(rig.Controller.AddShortcut("/a", kCtrlAltD));
    EXPECT_EQ(Run(Add("/b", "Ctrl+Alt+D")), Refused("Ctrl+Alt+D is already the hot key of /a."));
    rig.Registrar.Refused.insert({CombinationOf(kCtrlAltE).Modifiers, CombinationOf(kCtrlAltE).Vk});
    EXPECT_EQ(Run(Add("/b", "Ctrl+Alt+E")), Refused(kUnableToRegister));
    EXPECT_EQ(rig.Controller.Shortcuts().Count(), 1);
    EXPECT_EQ(rig.Storage.Writes, 0);
}

TEST_F(CommandLineCommands, AFailedSaveUndoesTheChangeSoTheTableMatchesTheFile)
{
    ASSERT_TRUE(rig.Controller.AddShortcut("/a", kCtrlAltD));
    rig.Storage.FailWrites = true;
    const ShortcutCommandAnswer failed = Refused("Unable to write to /cfg/vantroo.ini.");

    EXPECT_EQ(Run(Add("/b", "Ctrl+Alt+E")), failed);
    EXPECT_FALSE(Held(kCtrlAltE)) << "the key of an entry not added is given up";
    EXPECT_EQ(Run(Remove("/a")), failed);
    EXPECT_TRUE(Held(kCtrlAltD)) << "the entry not removed keeps its key";
    EXPECT_EQ(rig.List.Rows, std::vector<std::string>{"Ctrl+Alt+D\t/a"});
    EXPECT_TRUE(rig.Messages.Shown.empty());
}

TEST_F(CommandLineCommands, RemoveTakesTheFirstOfAFolderOrTheOneWithTheKey)
{
    ASSERT_TRUE(rig.Controller.AddShortcut("/a", kCtrlAltE));
    ASSERT_TRUE(rig.Controller.AddShortcut("/a", kCtrlAltD));  // goes before its equal
    ASSERT_TRUE(rig.Controller.AddShortcut("/b", 0));
    EXPECT_EQ(Listing(), "Ctrl+Alt+D\t/a\nCtrl+Alt+E\t/a\n\t/b\n");
    rig.Controller.RefreshShortcutList();
    rig.List.SetSelectedIndex(2);  // /b stays selected whatever moves

    EXPECT_EQ(Run(Remove("/a", "ctrl+alt+e")), kDone);
    EXPECT_FALSE(Held(kCtrlAltE));
    EXPECT_EQ(Listing(), "Ctrl+Alt+D\t/a\n\t/b\n");
    EXPECT_EQ(rig.List.SelectedIndex(), 1);

    EXPECT_EQ(Run(Remove("/b", "Ctrl+Alt+D")), Refused("No shortcut for \"/b\" with the hot key Ctrl+Alt+D."));
    EXPECT_EQ(Run(Remove("/a", "")), Refused("No shortcut for \"/a\" without a hot key."));
    EXPECT_EQ(Run(Remove("/c")), Refused("No shortcut for \"/c\"."));
    EXPECT_EQ(Run(Remove("/a", "Ctrl+Alt+Dee")).Status, 1);

    EXPECT_EQ(Run(Remove("/a/")), kDone);  // a separator at the end does not count
    EXPECT_EQ(Run(Remove("/b", "")), kDone);
    EXPECT_EQ(Listing(), "");
    EXPECT_EQ(rig.File().find("[Shortcuts]"), std::string::npos);
    EXPECT_EQ(rig.List.Status, kNoShortcutsStatus);
}

TEST_F(CommandLineCommands, ARemovedEntryUnderAnOpenEditEndsThatEdit)
{
    ASSERT_TRUE(rig.Controller.AddShortcut("/a", kCtrlAltD));
    rig.Controller.RefreshShortcutList();
    rig.List.SetSelectedIndex(0);
    rig.Dialog.Steps = {[&](FakeDialog& d) {
        EXPECT_EQ(Run(Remove("/a")), kDone);
        d.KeyCode = kCtrlAltE;
        return true;
    }};
    rig.Controller.EditSelected();
    EXPECT_EQ(Listing(), "");
    EXPECT_FALSE(Held(kCtrlAltE));
    EXPECT_FALSE(Held(kCtrlAltD));
}

TEST_F(CommandLineCommands, OpenOpensTheFolderOfTheKeyAsAPressDoes)
{
    ASSERT_TRUE(rig.Controller.AddShortcut("/a", kCtrlAltE));
    ASSERT_TRUE(rig.Controller.AddShortcut("/b", kCtrlAltD));
    ASSERT_TRUE(rig.Controller.AddShortcut("/c", 0));
    EXPECT_EQ(Run(Open("alt+ctrl+d")), kDone);
    EXPECT_EQ(Run(Open("Ctrl+Alt+E")), kDone);
    EXPECT_EQ(rig.Shell.Explored, (std::vector<std::string>{"/b", "/a"}));

    EXPECT_EQ(Run(Open("Ctrl+Alt+F")), Refused("No shortcut has the hot key Ctrl+Alt+F."));
    EXPECT_EQ(Run(Open("Ctrl+Alt+Dee")),
              Refused("\"Ctrl+Alt+Dee\" is no key combination: write it as the list shows keys, e.g. Ctrl+Alt+D."));
    // The shortcut without a key is not opened by an empty one.
    EXPECT_EQ(Run(Open("")).Status, 1);
    EXPECT_EQ(rig.Shell.Explored.size(), 2u);
    EXPECT_TRUE(rig.Messages.Shown.empty());

    // A missing folder is told of as at a press.
    rig.Shell.Folders = {"/a", "/c"};
    EXPECT_EQ(Run(Open("Ctrl+Alt+D")), kDone);
    EXPECT_EQ(rig.Shell.Explored.size(), 2u);
    EXPECT_EQ(rig.Messages.Shown.size(), 1u);
    EXPECT_EQ(rig.Storage.Writes, 0) << "opening saves nothing";
}

TEST_F(CommandLineCommands, NothingChangesOnceVantrooHasEnded)
{
    ASSERT_TRUE(rig.Controller.FormClose());
    EXPECT_EQ(Run(Add("/a")), Refused("Vantroo is ending."));
    EXPECT_EQ(Run(kList), Refused("Vantroo is ending."));
}
