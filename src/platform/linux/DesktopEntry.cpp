#include "platform/linux/DesktopEntry.h"

#include <sstream>

namespace vantroo {

std::string QuoteExecArgument(const std::string& argument)
{
    // First the quoting rule of Exec, then the escapes of a string value
    // (which readers undo first): a literal backslash thus becomes four.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';

    std::string value;
    for (char c : quoted) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        case '%': value += "%%"; break;  // field codes start with "%"
        default: value += c;
        }
    }
    return value;
}

std::string AutostartDesktopEntry(const std::string& executablePath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vantroo\n"
           "Comment=Hot keys for your folders\n"
           "Exec=" + QuoteExecArgument(executablePath) + " tray\n"
           "Icon=vantroo\n"
           "Terminal=false\n"
           "Categories=Utility;\n"
           // Start once the panel, and with it the tray, is there.
           "X-GNOME-Autostart-enabled=true\n"
           "X-GNOME-Autostart-Delay=3\n"
           "X-KDE-autostart-after=panel\n"
           "X-KDE-autostart-phase=2\n"
           "X-LXQt-Need-Tray=true\n"
           "X-MATE-Autostart-Delay=3\n";
}

bool IsVantrooAutostartEntry(const std::string& text)
{
    bool inMainGroup = false, named = false, startsInTray = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        if (line == "Name=Vantroo")
            named = true;
        else if (line.rfind("Exec=", 0) == 0 && line.size() > 10 && line.compare(line.size() - 5, 5, " tray") == 0)
            startsInTray = true;
    }
    return named && startsInTray;
}

}  // namespace vantroo
