#include <gtest/gtest.h>

#include "platform/linux/DesktopEntry.h"

using namespace vantroo;

TEST(DesktopEntry, ExecArgumentSurvivesReservedCharacters)
{
    const struct {
        const char* path;
        const char* value;  // as written in the file
    } cases[] = {
        {"/usr/bin/vantroo", R"("/usr/bin/vantroo")"},
        {"/opt/my apps/vantroo", R"("/opt/my apps/vantroo")"},
        {R"(/a"b)", R"("/a\\"b")"},          // \" after quoting, its backslash escaped again
        {R"(/a\b)", R"("/a\\\\b")"},         // one backslash becomes four
        {"/a$HOME`x`", R"("/a\\$HOME\\`x\\`")"},
        {"/100%/v", R"("/100%%/v")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteExecArgument(c.path), c.value) << c.path;
}

TEST(DesktopEntry, AutostartEntryStartsInTheTrayAfterThePanel)
{
    const std::string entry = AutostartDesktopEntry("/opt/my apps/vantroo");
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(entry.find("\nExec=\"/opt/my apps/vantroo\" tray\n"), std::string::npos);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nX-KDE-autostart-after=panel\n"), std::string::npos);
    EXPECT_NE(entry.find("\nX-LXQt-Need-Tray=true\n"), std::string::npos);
}
