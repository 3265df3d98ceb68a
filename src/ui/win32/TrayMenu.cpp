#include "ui/win32/TrayMenu.h"

#include "ui/win32/Win32Views.h"

namespace vantroo::win32 {

std::wstring MenuLiteral(const std::string& utf8)
{
    std::wstring literal;
    for (wchar_t c : Widen(utf8)) {
        if (c == L'&')
            literal += L"&&";
        else
            literal += c == L'\t' ? L' ' : c;
    }
    return literal;
}

std::vector<TrayMenuEntry> TrayMenuEntries(const std::vector<TrayFolderItem>& folders)
{
    std::vector<TrayMenuEntry> entries;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        std::wstring text = MenuLiteral(folders[i].Path);
        if (!folders[i].KeyText.empty())
            text += L'\t' + MenuLiteral(folders[i].KeyText);
        entries.push_back({unsigned(FirstFolderItem + i), std::move(text)});
    }
    // Separators at the top of a menu are hidden: this one shows only below folders.
    if (!folders.empty())
        entries.push_back({0, L""});
    entries.push_back({ShowShortcutsItem, L"Configure Shortcuts"});
    entries.push_back({ShowOptionsItem, L"Configure Options"});
    entries.push_back({AboutItem, L"About Vantroo"});
    entries.push_back({0, L""});
    entries.push_back({HelpItem, L"Help"});
    entries.push_back({ExitItem, L"Exit Vantroo"});
    return entries;
}

}  // namespace vantroo::win32
