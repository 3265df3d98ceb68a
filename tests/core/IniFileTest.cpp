#include "core/IniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantroo {
namespace {

TEST(ParseIntegerTest, FollowsTheStoredIntegerRules)
{
    constexpr std::int32_t def = 12345;
    const struct {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"0", 0},
        {"49220", 49220},
        {" \t 12", 12},
        {"+7", 7},
        {"-7", -7},
        {"0002147483647", INT_MAX},
        {"2147483648", def},
        {"-2147483648", INT_MIN},
        {"-2147483649", def},
        {"99999999999999999999", def},
        {"$C044", 49220},
        {"0xc044", 49220},
        {"0XC044", 49220},
        {"xC044", 49220},
        {"XffFF", 65535},
        {"$FFFFFFFF", -1},
        {"$000000000001", 1},  // leading zeros are not significant
        {"$100000000", def},   // nine significant digits
        {"-$10", -16},
        {"+0x10", 16},
        {"-$80000000", INT_MIN},
        {"", def},
        {"   ", def},
        {"-", def},
        {"+", def},
        {"$", def},
        {"x", def},
        {"0x", def},
        {"-0x", def},
        {"12abc", def},
        {"12 ", def},
        {"1 2", def},
        {"--1", def},
        {"+-1", def},
        {"- 1", def},
        {"$-1", def},
        {"$ 1", def},
        {"0x0x1", def},
        {"$G", def},
        {"1.0", def},
        {"yes", def},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInteger(c.text, def), c.expected) << '"' << c.text << '"';
}

TEST(IniFileTest, ReadsTypedValuesWithTheirDefaults)
{
    const IniFile ini("[Options]\n"
                      "Two=2\nMinus=-1\nHex=0x1\nZero=0\nYes=yes\nTrue=true\nEmpty=\n"
                      "Quoted=\"  5\"\nBig=65601\n");
    for (const char* key : {"Two", "Minus", "Hex"}) {
        EXPECT_TRUE(ini.ReadBool("Options", key, false)) << key;
        EXPECT_TRUE(ini.ReadBool("Options", key, true)) << key;
    }
    EXPECT_FALSE(ini.ReadBool("Options", "Zero", true));
    for (const char* key : {"Yes", "True", "Empty", "Missing"}) {
        EXPECT_TRUE(ini.ReadBool("Options", key, true)) << key;
        EXPECT_FALSE(ini.ReadBool("Options", key, false)) << key;
    }
    EXPECT_EQ(ini.ReadInteger("Options", "Big", 0), 65601);
    EXPECT_EQ(ini.ReadInteger("Options", "Quoted", 7), 5);  // quotes go, then leading blanks are allowed
    EXPECT_EQ(ini.ReadInteger("Nowhere", "Big", 7), 7);

    // An empty value is a value; only a missing key takes the default.
    EXPECT_EQ(ini.ReadString("Options", "Empty", "dflt"), "");
    EXPECT_EQ(ini.ReadString("Options", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("Options", "Missing"), std::nullopt);
}

// A file as a user or another tool may leave it: CRLF, text before the first
// section, comments, odd spacing, duplicates, a foreign section, no final newline.
const char* const kHandWritten =
    "; Vantroo settings\r\n"
    "stray=before any section\r\n"
    "\r\n"
    "[options]\r\n"
    "  WarnWeakKey  =  0  \r\n"
    "# a comment\r\n"
    "ConfirmExit=0\r\n"
    "ConfirmExit=1\r\n"
    "no equals sign here\r\n"
    "\r\n"
    "  [ Foreign ]  \r\n"
    "Keep = \"  spaced  \"\r\n"
    "[OPTIONS]\r\n"
    "DClickEdits=1\r\n"
    "[Shortcuts]\r\n"
    "Count=1\r\n"
    "0Path=/old\r\n"
    "; trailing comment\r\n"
    "\r\n"
    "[Tail]\r\n"
    "; only a comment";

TEST(IniFileTest, ReadsAHandWrittenFile)
{
    const IniFile ini(kHandWritten);
    EXPECT_FALSE(ini.ReadBool("Options", "warnweakkey", true));
    EXPECT_EQ(ini.ReadString("OPTIONS", "ConfirmExit"), "0");       // first duplicate key
    EXPECT_EQ(ini.ReadString("Options", "DClickEdits"), std::nullopt);  // only in the second [OPTIONS]
    EXPECT_EQ(ini.ReadString("foreign", "keep"), "  spaced  ");
    EXPECT_EQ(ini.ReadString("Shortcuts", "0Path"), "/old");
    EXPECT_EQ(ini.ReadString("", "stray"), std::nullopt);
    EXPECT_EQ(ini.ReadString("Options", "no equals sign here"), std::nullopt);
    EXPECT_EQ(ini.ReadString("Options", "# a comment"), std::nullopt);
    EXPECT_EQ(ini.Text(), kHandWritten);
}

TEST(IniFileTest, EditsKeepEveryLineNotWritten)
{
    IniFile ini(kHandWritten);
    ini.WriteBool("Options", "WarnWeakKey", true);        // replaced where it stands
    ini.WriteString("Options", "confirmEXIT", "x");       // the first duplicate only
    ini.WriteBool("Options", "DClickEdits", false);       // new: after the last key line
    ini.WriteString("Tail", "k", "v");                    // section without keys, no final newline
    ini.EraseSection("SHORTCUTS");
    ini.WriteUnsigned("Shortcuts", "Count", 2);           // appended at the end
    ini.WriteString("Shortcuts", "0Path", "/a");
    ini.WriteString("New", "k", "v");

    EXPECT_EQ(ini.Text(),
              "; Vantroo settings\r\n"
              "stray=before any section\r\n"
              "\r\n"
              "[options]\r\n"
              "WarnWeakKey=1\r\n"
              "# a comment\r\n"
              "confirmEXIT=x\r\n"
              "ConfirmExit=1\r\n"
              "DClickEdits=0\r\n"
              "no equals sign here\r\n"
              "\r\n"
              "  [ Foreign ]  \r\n"
              "Keep = \"  spaced  \"\r\n"
              "[OPTIONS]\r\n"
              "DClickEdits=1\r\n"
              "[Tail]\r\n"
              "; only a comment\r\n"
              "k=v\r\n"
              "\r\n"
              "[Shortcuts]\r\n"
              "Count=2\r\n"
              "0Path=/a\r\n"
              "\r\n"
              "[New]\r\n"
              "k=v\r\n");
}

TEST(IniFileTest, NewSectionsAreSeparatedByOneBlankLine)
{
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "[S]\nk=v\n"},
        {"a=1", "a=1\n\n[S]\nk=v\n"},
        {"[A]\na=1\n", "[A]\na=1\n\n[S]\nk=v\n"},
        {"[A]\na=1\n\n", "[A]\na=1\n\n[S]\nk=v\n"},
        {"[A]\n", "[A]\n\n[S]\nk=v\n"},
        {"; note\r\n", "; note\r\n\r\n[S]\r\nk=v\r\n"},
        {"a=1\nb=2\r\n", "a=1\nb=2\r\n\n[S]\nk=v\n"},  // the first line end decides
    };
    for (const auto& c : cases) {
        IniFile ini(c.before);
        ini.WriteString("S", "k", "v");
        EXPECT_EQ(ini.Text(), c.after) << '"' << c.before << '"';
    }
}

TEST(IniFileTest, EraseAndRewriteCyclesAreStable)
{
    IniFile ini("[Options]\nWarnWeakKey=1\n\n"
                "[Shortcuts]\nCount=3\n0Path=/a\n1Path=/b\n2Path=/c\n\n"
                "[Shortcuts]\nCount=9\n\n"
                "[Foreign]\nx=1\n");
    const auto save = [&ini](int count) {
        ini.WriteBool("Options", "WarnWeakKey", true);
        ini.EraseSection("Shortcuts");
        if (count == 0)
            return;
        ini.WriteUnsigned("Shortcuts", "Count", std::uint32_t(count));
        for (int i = 0; i < count; ++i)
            ini.WriteString("Shortcuts", std::to_string(i) + "Path", "/p" + std::to_string(i));
    };

    save(2);
    const std::string once = ini.Text();
    EXPECT_EQ(once, "[Options]\nWarnWeakKey=1\n\n"
                    "[Foreign]\nx=1\n\n"
                    "[Shortcuts]\nCount=2\n0Path=/p0\n1Path=/p1\n");
    save(2);
    save(0);
    save(2);
    save(2);
    EXPECT_EQ(ini.Text(), once);
    EXPECT_EQ(IniFile(ini.Text()).ReadInteger("Shortcuts", "Count", 0), 2);

    save(0);
    EXPECT_EQ(ini.ReadString("Shortcuts", "Count"), std::nullopt);
    EXPECT_EQ(ini.Text(), "[Options]\nWarnWeakKey=1\n\n[Foreign]\nx=1\n\n");
}

TEST(IniFileTest, WrittenValuesReadBackExactly)
{
    const std::string values[] = {
        "", "plain", " lead", "trail ", "\ttab", "\"quoted\"", "\"", "\"\"", "a\"", "\"a",
        "in \"the\" middle", "=a=b=", "; not a comment", "[not a section]", "a\tb",
        "/home/u/My Files/x", std::string(5000, 'p'),
    };
    for (const std::string& value : values) {
        IniFile fresh;
        fresh.WriteString("S", "New", value);
        IniFile replaced("[S]\nOld=something\n");
        replaced.WriteString("s", "OLD", value);
        EXPECT_EQ(IniFile(fresh.Text()).ReadString("S", "new"), value) << fresh.Text();
        EXPECT_EQ(IniFile(replaced.Text()).ReadString("S", "old"), value) << replaced.Text();
    }

    // Only a value that needs it is quoted.
    IniFile ini;
    ini.WriteString("S", "a", "in \"the\" middle");
    ini.WriteString("S", "b", " lead");
    EXPECT_EQ(ini.Text(), "[S]\na=in \"the\" middle\nb=\" lead\"\n");
}

// A lone CR is content, not a line end: a value read with one (a damaged or
// twice-converted file) must be written back, or no save would ever succeed.
TEST(IniFileTest, LoneCarriageReturnsSurviveWritesAndRereading)
{
    const struct {
        const char* original;
        const char* value;  // written to [S] k
    } cases[] = {
        {"[S]\nk=old\n", "mid\rdle"},
        {"[S]\nk=old\n", "trailing\r"},
        {"[S]\nk=old\n", "\r"},
        {"[S]\nf=kept\r", "new"},  // a last line ending in CR, given its line end
    };
    for (const auto& c : cases) {
        IniFile ini(c.original);
        const auto foreign = ini.ReadString("S", "f");
        ini.WriteString("S", "k", c.value);
        ini.WriteString("T", "x", "1");
        const IniFile reread(ini.Text());
        EXPECT_EQ(reread.ReadString("S", "k"), std::string(c.value)) << c.original;
        EXPECT_EQ(reread.ReadString("S", "f"), foreign) << c.original;
    }
}

// Every save removes and rewrites a section; when that was the first one, the
// next line sets the file's line end, as rereading the file would.
TEST(IniFileTest, SavingTwiceGivesTheSameTextWhenTheFirstLineGoes)
{
    std::string saved = "[Shortcuts]\r\nCount=1\r\n[Options]\nA=1\n";
    std::string texts[2];
    for (std::string& text : texts) {
        IniFile ini(saved);
        ini.EraseSection("Shortcuts");
        ini.WriteString("Shortcuts", "Count", "2");
        text = saved = ini.Text();
    }
    EXPECT_EQ(texts[0], "[Options]\nA=1\n\n[Shortcuts]\nCount=2\n");
    EXPECT_EQ(texts[1], texts[0]);
}

TEST(IniFileTest, RefusesWhatCannotBeStoredAndChangesNothing)
{
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "k", "line\nbreak"},
        {"S", "k", "carriage\rreturn\n"},
        {"S", "k", "\r\n"},
        {"S", "", "v"},
        {"S", "a=b", "v"},
        {"S", " k", "v"},
        {"S", "k\t", "v"},
        {"S", ";k", "v"},
        {"S", "#k", "v"},
        {"S", "[k", "v"},
        {"S", "k\n", "v"},
        {"S\n[T]", "k", "v"},
        {" S", "k", "v"},
        {"New", "k", "a\nb"},  // a new section must not appear either
    };
    const std::string original = "[S]\nk=old\n";
    for (const auto& c : cases) {
        IniFile ini(original);
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), std::invalid_argument)
            << c.section << '/' << c.key;
        EXPECT_EQ(ini.Text(), original);
    }
}

TEST(IniFileTest, KeyNamesListsTheFirstSectionsKeysInFileOrder)
{
    const IniFile ini("[S]\nb=1\n; c=comment\nA=2\nb=dup\nnot a key\n[T]\nz=1\n[s]\nlater=1\n");
    EXPECT_EQ(ini.KeyNames("s"), (std::vector<std::string>{"b", "A"}));
    EXPECT_TRUE(ini.KeyNames("missing").empty());
}

// Vantroo's own keys are rewritten where they stood; every other line stays.
TEST(IniFileTest, ReplaceKeysRewritesOnlyTheClaimedKeysWhereTheyStood)
{
    const auto own = [](std::string_view name) { return name == "count" || name.substr(0, 1) == "0"; };
    const std::vector<std::pair<std::string, std::string>> two = {{"Count", "1"}, {"0Path", " /a "}};
    const struct {
        const char* what;
        std::string before;
        std::vector<std::pair<std::string, std::string>> keys;
        std::string after;
    } cases[] = {
        {"in place, foreign keys and comments kept", "[A]\nx=1\n[L]\nfirst=1\nCOUNT=5\n; note\n0Path=/old\nlast=2\n[B]\n",
         two, "[A]\nx=1\n[L]\nfirst=1\nCount=1\n0Path=\" /a \"\n; note\nlast=2\n[B]\n"},
        {"claimed keys of a shadowed duplicate go too", "[L]\nCount=1\n[X]\n[l]\n0Path=/stale\nkeep=1\n",
         two, "[L]\nCount=1\n0Path=\" /a \"\n[X]\n[l]\nkeep=1\n"},
        {"a section left empty goes", "[A]\nx=1\n\n[L]\nCount=1\n\n[B]\ny=2\n", {}, "[A]\nx=1\n\n[B]\ny=2\n"},
        {"one with foreign lines stays", "[L]\nCount=1\n; mine\n", {}, "[L]\n; mine\n"},
        {"a section without claimed keys takes them after its keys", "[L]\nk=v\n\n[B]\n", two,
         "[L]\nk=v\nCount=1\n0Path=\" /a \"\n\n[B]\n"},
        {"a missing section is appended", "[A]\r\nx=1\r\n", two, "[A]\r\nx=1\r\n\r\n[L]\r\nCount=1\r\n0Path=\" /a \"\r\n"},
        {"into an empty file", "", two, "[L]\nCount=1\n0Path=\" /a \"\n"},
        {"nothing to write into nothing", "[A]\nx=1", {}, "[A]\nx=1"},
    };
    for (const auto& c : cases) {
        IniFile ini(c.before);
        ini.ReplaceKeys("L", own, c.keys);
        EXPECT_EQ(ini.Text(), c.after) << c.what;
        for (const auto& [key, value] : c.keys)
            EXPECT_EQ(IniFile(ini.Text()).ReadString("L", key), value) << c.what;
    }

    // What cannot be stored changes nothing.
    const std::string original = "[L]\nCount=1\nk=v\n";
    IniFile ini(original);
    EXPECT_THROW(ini.ReplaceKeys("L", own, {{"Count", "2"}, {"0Path", "a\nb"}}), std::invalid_argument);
    EXPECT_THROW(ini.ReplaceKeys("L", own, {{"0=", "x"}}), std::invalid_argument);
    EXPECT_EQ(ini.Text(), original);
}

}  // namespace
}  // namespace vantroo
