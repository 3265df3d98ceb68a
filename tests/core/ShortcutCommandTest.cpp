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
        // The long names people write beside the list's short ones.
        {"Ctrl+Alt+Delete", 0x4000 | 0x8000 | 0x2E},
        {"ctrl+alt+del", 0x4000 | 0x8000 | 0x2E},
        {"Ctrl+Alt+Backspace", 0x4000 | 0x8000 | 0x08},
        {"Ctrl+Alt+Escape", 0x4000 | 0x8000 | 0x1B},
        {"Ctrl+Alt+Return", 0x4000 | 0x8000 | 0x0D},
        {"Ctrl+Alt+Enter", 0x4000 | 0x8000 | 0x0D},
        {"Ctrl+Alt+Page Up", 0x4000 | 0x8000 | 0x21},
        {"CTRL+ALT+PAGEDOWN", 0x4000 | 0x8000 | 0x22},
        {"Ctrl+Alt+Insert", 0x4000 | 0x8000 | 0x2D},
        {"Ctrl+Alt+Space", 0x4000 | 0x8000 | 0x20},
        {"Control+Alt+D", kCtrlAltD},
        // A modifier twice is a slip, whatever its spelling.
        {"Ctrl+Ctrl+D", std::nullopt},
        {"Ctrl+Alt+alt+D", std::nullopt},
        {"Control+Ctrl+D", std::nullopt},
        {"Ctrl+Alt+Deletee", std::nullopt},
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
        {{"--list", "x"}, std::nullopt, "--list takes no arguments but -z."},
        {{"--list", "-z"}, ShortcutCommand{Verb::List, "", std::nullopt, false, true}, ""},
        {{"--add", "-z"}, ShortcutCommand{Verb::Add, "-z", std::nullopt, false}, ""},  // a folder there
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
        ShortcutCommand{ShortcutCommand::Verb::List, "", std::nullopt, false, true},
        Add("/home/u/1:2 \t\n\x01 é", "Ctrl+Alt+D", true),
        Remove("/x", ""),
        Remove("", std::nullopt),
        Open("Ctrl+Alt+D"),
        Open(""),
    };
    for (const auto& command : commands)
        EXPECT_EQ(DecodeShortcutCommand(EncodeShortcutCommand(command)), command);
    EXPECT_EQ(EncodeShortcutCommand(kList), "4:list0:1:00:1:0") << "what a copy from before -z reads";
    const ShortcutCommandAnswer answer{1, "\t/a\nCtrl+Alt+D\t/b:c\n", "refused: 3:x"};
    EXPECT_EQ(DecodeShortcutCommandAnswer(EncodeShortcutCommandAnswer(answer)), answer);

    const std::string good = EncodeShortcutCommand(Add("/f", "Ctrl+Alt+D"));
    for (const std::string& damaged : {good.substr(0, good.size() - 1), good + "0:", std::string("4:list1:/1:01:1:0"),
                                       std::string("4:move0:1:00:1:0"), std::string("3:add0:1:20:1:0"),
                                       std::string("99999999999:x"), std::string(":add"), std::string(""),
                                       std::string("04:list0:1:00:1:0"), std::string("3:add0:1:01:D1:0"),
                                       std::string("4:list0:1:00:1:01:y"), std::string("3:add0:1:00:1:01:z"),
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
        rig.Controller.Start();
    }
    ShortcutCommandAnswer Run(const ShortcutCommand& command) { return RunCommand(rig.Controller, command); }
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
        r.Controller.Start();
        SetOption(r.Controller, &Options::WarnWeakKey, c.warnWeakKey);
        EXPECT_EQ(RunCommand(r.Controller, c.command), c.answer) << c.command.Folder << " " << c.command.KeyText.value_or("-");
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
    ASSERT_TRUE(rig.Controller.SaveAndRelease());
    EXPECT_EQ(Run(Add("/a")), Refused("Vantroo is ending."));
    EXPECT_EQ(Run(kList), Refused("Vantroo is ending."));
}

// ---- the folder's one form, and the listing's quoting --------------------

TEST(CanonicalFolder, OneSpellingPerFolderOnEachPlatform)
{
    const struct {
        PathStyle style;
        const char* folder;
        const char* canonical;
    } cases[] = {
        {PathStyle::Posix, "/home/u/A", "/home/u/A"},
        {PathStyle::Posix, "/home/u/A/", "/home/u/A"},
        {PathStyle::Posix, "  /home/u/A  ", "/home/u/A"},
        {PathStyle::Posix, "\t/home//u///A/.", "/home/u/A"},
        {PathStyle::Posix, "/home/u/./B/../A", "/home/u/A"},
        {PathStyle::Posix, "/../../A", "/A"},
        {PathStyle::Posix, "/", "/"},
        {PathStyle::Posix, "//", "/"},
        {PathStyle::Posix, "/a\\b/", "/a\\b"},  // a backslash is part of a name
        {PathStyle::Posix, "/a b /c", "/a b /c"},  // blanks inside stay
        {PathStyle::Posix, "rel/./x/..", "rel"},
        {PathStyle::Posix, "../x", "../x"},
        {PathStyle::Posix, "", ""},
        {PathStyle::Windows, "C:\\f\\A", "C:\\f\\A"},
        {PathStyle::Windows, "  C:\\f\\A  ", "C:\\f\\A"},
        {PathStyle::Windows, "C:\\f\\A\\", "C:\\f\\A"},
        {PathStyle::Windows, "C:/f//A/", "C:\\f\\A"},
        {PathStyle::Windows, "C:\\f\\.\\B\\..\\A", "C:\\f\\A"},
        {PathStyle::Windows, "C:\\", "C:\\"},
        {PathStyle::Windows, "C:\\..", "C:\\"},
        {PathStyle::Windows, "C:", "C:"},
        {PathStyle::Windows, "\\\\server\\share\\", "\\\\server\\share"},
        {PathStyle::Windows, "\\\\server\\share\\x\\\\y\\..", "\\\\server\\share\\x"},
        {PathStyle::Windows, "//server/share/x", "\\\\server\\share\\x"},
        {PathStyle::Windows, "\\\\server\\share\\..", "\\\\server\\share"},
    };
    for (const auto& c : cases) {
        const std::string canonical = CanonicalFolder(c.folder, c.style);
        EXPECT_EQ(canonical, c.canonical) << c.folder;
        EXPECT_EQ(CanonicalFolder(canonical, c.style), canonical) << "already canonical: " << c.canonical;
    }
}

TEST(UnstorableFolderReason, LineBreaksAndZeroBytesCannotBeStored)
{
    EXPECT_EQ(UnstorableFolderReason("/a b\t\\\"c"), "");
    EXPECT_EQ(UnstorableFolderReason("/a\nb"), kLineBreakReason);
    EXPECT_EQ(UnstorableFolderReason("/a\rb"), kLineBreakReason);
    EXPECT_EQ(UnstorableFolderReason(std::string("/a\0b", 4)), kZeroByteReason);
}

namespace {

// What a script does with a line of the listing: split at the tab, and read
// a field that begins with a quote as a C string.
std::vector<std::string> ReadListingLine(const std::string& line)
{
    std::vector<std::string> fields{""};
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (!quoted && c == '\t') {
            fields.emplace_back();
        } else if (c == '"' && (quoted || fields.back().empty())) {
            quoted = !quoted;
        } else if (quoted && c == '\\') {
            const char e = line[++i];
            if (e >= '0' && e <= '7') {
                fields.back() += char((e - '0') * 64 + (line[i + 1] - '0') * 8 + (line[i + 2] - '0'));
                i += 2;
            } else {
                fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
            }
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

TEST(ListingRecord, OneLinePerRecordQuotedOnlyWhenNeededAndRawWithZ)
{
    const struct {
        PathStyle style;
        std::string folder;
        std::string line;  // the folder's field
    } cases[] = {
        {PathStyle::Posix, "/home/u/Docs ü", "/home/u/Docs ü"},
        {PathStyle::Posix, "/a\tb", "\"/a\\tb\""},
        {PathStyle::Posix, "/a\nb", "\"/a\\nb\""},
        {PathStyle::Posix, "/a\\b", "\"/a\\\\b\""},
        {PathStyle::Posix, "/say \"hi\"", "\"/say \\\"hi\\\"\""},
        {PathStyle::Posix, "\"/starts", "\"\\\"/starts\""},
        {PathStyle::Posix, "/cr\r\x01\x7F", "\"/cr\\r\\001\\177\""},
        {PathStyle::Windows, "C:\\Users\\u", "C:\\Users\\u"},  // the separator is no reason to quote
        {PathStyle::Windows, "C:\\a\tb", "\"C:\\\\a\\tb\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string line = ListingRecord({"Ctrl+Alt+D", c.folder}, {false, c.style});
        EXPECT_EQ(line, "Ctrl+Alt+D\t" + c.line + "\n");
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << "one line, one record";
        EXPECT_EQ(ReadListingLine(line.substr(0, line.size() - 1)), (std::vector<std::string>{"Ctrl+Alt+D", c.folder}));
        // -z: the bytes as they are, one record up to its zero byte.
        EXPECT_EQ(ListingRecord({"", c.folder}, {true, c.style}), "\t" + c.folder + std::string(1, '\0'));
    }
}

TEST_F(CommandLineCommands, AnIdenticalEntryIsRefusedAndZListsTheExactBytes)
{
    rig.Shell.Folders.insert("/a\tb\\c");
    // The dialog may have stored another spelling of the folder.
    rig.Controller.AddShortcut("/a/", 0);
    EXPECT_EQ(Run(Add("/a")), Refused(AlreadyListedText("/a", "")));
    EXPECT_EQ(Run(Add("/a", "Ctrl+Alt+D")), kDone) << "the same folder with another key is another shortcut";
    EXPECT_EQ(Run(Add("/a", "Ctrl+Alt+D")), Refused(AlreadyListedText("/a", "Ctrl+Alt+D")));
    EXPECT_EQ(Run(Add("/a\tb\\c")), kDone);
    EXPECT_EQ(Run(Add("/a\tb\\c")), Refused(AlreadyListedText("\"/a\\tb\\\\c\"", "")));
    EXPECT_EQ(rig.Controller.Shortcuts().Count(), 3);

    EXPECT_EQ(Listing(), "Ctrl+Alt+D\t/a\n\t\"/a\\tb\\\\c\"\n\t/a/\n");
    ShortcutCommand listZ = kList;
    listZ.ZeroTerminated = true;
    // Every -z record has the key's state, empty for a key that works.
    const std::string end = "\t" + std::string(1, '\0');
    EXPECT_EQ(Run(listZ).Output, "Ctrl+Alt+D\t/a" + end + "\t/a\tb\\c" + end + "\t/a/" + end);
    // --remove finds the entry the dialog stored by the one form too.
    EXPECT_EQ(Run(Remove("/a", "")), kDone);
    EXPECT_EQ(Listing(), "Ctrl+Alt+D\t/a\n\t\"/a\\tb\\\\c\"\n");
}
