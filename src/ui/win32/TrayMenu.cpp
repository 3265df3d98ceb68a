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

std::wstring TrayItemText(const TrayMenuItem& item)
{
    std::wstring text = MenuLiteral(item.Caption);
    if (!item.KeyText.empty())
        text += L'\t' + MenuLiteral(item.KeyText);
    return text;
}

HMENU CreateTrayMenu(const std::vector<TrayMenuItem>& items)
{
    HMENU menu = CreatePopupMenu();
    for (const TrayMenuItem& item : items) {
        if (item.IsSeparator())
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(menu, MF_STRING, item.Id, TrayItemText(item).c_str());
    }
    return menu;
}

}  // namespace vantroo::win32
