#include "ui/win32/Layout.h"

#include <commctrl.h>

#include <algorithm>

namespace vantroo::win32 {

namespace {

// Per-monitor DPI calls exist from Windows 10 on: looked up, not linked.
template <typename Function>
Function User32Function(const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The width the control needs for its text in its font, or 0 when it does
// not know.
int NeededWidth(HWND control)
{
    const std::wstring cls = ClassOf(control);
    if (_wcsicmp(cls.c_str(), WC_BUTTONW) == 0) {
        SIZE ideal = {};
        if (SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)))
            return ideal.cx;
        return 0;
    }
    std::wstring text = WindowText(control);
    if (_wcsicmp(cls.c_str(), WC_LINK) == 0) {
        // A link's text without its markup.
        std::wstring shown;
        bool inTag = false;
        for (wchar_t c : text) {
            if (c == L'<')
                inTag = true;
            else if (c == L'>')
                inTag = false;
            else if (!inTag)
                shown += c;
        }
        text = shown;
    }
    if (text.empty())
        return 0;
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT bounds = {0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &bounds, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return bounds.right - bounds.left;
}

bool IsCheckBox(HWND control)
{
    const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return _wcsicmp(ClassOf(control).c_str(), WC_BUTTONW) == 0 &&
           (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
}

int WrappedTextHeight(HWND control, int width)
{
    const std::wstring text = WindowText(control);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT bounds = {0, 0, width, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &bounds, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return bounds.bottom - bounds.top;
}

}  // namespace

int DpiOf(HWND window)
{
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi != 0)
            return int(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

HFONT CreateDesignFont(const wchar_t* face, int designPixels, int dpi, bool bold, bool italic, BYTE charSet)
{
    LOGFONTW font = {};
    font.lfHeight = -Scale(designPixels, dpi);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = italic ? TRUE : FALSE;
    font.lfCharSet = charSet;
    font.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

SIZE OuterSizeFor(HWND window, int clientWidth, int clientHeight, int dpi)
{
    static const auto adjustForDpi = User32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
    RECT rect = {0, 0, Scale(clientWidth, dpi), Scale(clientHeight, dpi)};
    const DWORD style = DWORD(GetWindowLongPtrW(window, GWL_STYLE));
    const DWORD exStyle = DWORD(GetWindowLongPtrW(window, GWL_EXSTYLE));
    if (adjustForDpi)
        adjustForDpi(&rect, style, FALSE, exStyle, UINT(dpi));
    else
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

HWND CreateChild(HWND parent, const wchar_t* windowClass, const std::wstring& text, DWORD style, int id,
                 DWORD exStyle)
{
    return CreateWindowExW(exStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ResourceModule(), nullptr);
}

void Layout::Add(HWND control, int left, int top, int width, int height, FontKind font, bool grow)
{
    FItems.push_back(Item{control, RECT{left, top, width, height}, font, grow});
}

void Layout::Apply(int dpi)
{
    HFONT normal = CreateDesignFont(L"Tahoma", 11, dpi);
    HFONT bold = CreateDesignFont(L"Tahoma", 11, dpi, true);
    for (const Item& item : FItems) {
        SendMessageW(item.Control, WM_SETFONT,
                     reinterpret_cast<WPARAM>(item.Font == FontKind::Bold ? bold : normal), FALSE);
        const int left = Scale(item.Design.left, dpi);
        int width = Scale(item.Design.right, dpi);
        int height = Scale(item.Design.bottom, dpi);
        if (item.Grow) {
            width = std::max(width, NeededWidth(item.Control));
            RECT parent = {};
            GetClientRect(GetParent(item.Control), &parent);
            const int room = parent.right - left - Scale(2, dpi);
            if (width > room && IsCheckBox(item.Control)) {
                // Wider than its page in this font: the caption takes a second line.
                SetWindowLongPtrW(item.Control, GWL_STYLE,
                                  GetWindowLongPtrW(item.Control, GWL_STYLE) | BS_MULTILINE);
                width = room;
                height = std::max(height, WrappedTextHeight(item.Control, room - Scale(20, dpi)) + Scale(2, dpi));
            }
        }
        SetWindowPos(item.Control, nullptr, left, Scale(item.Design.top, dpi), width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(item.Control, nullptr, TRUE);
    }
    if (FNormal)
        DeleteObject(FNormal);
    if (FBold)
        DeleteObject(FBold);
    FNormal = normal;
    FBold = bold;
    FDpi = dpi;
}

Layout::~Layout()
{
    if (FNormal)
        DeleteObject(FNormal);
    if (FBold)
        DeleteObject(FBold);
}

std::wstring WindowText(HWND window)
{
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

HINSTANCE ResourceModule()
{
    return GetModuleHandleW(nullptr);
}

HICON ApplicationIcon(int size)
{
    auto icon = static_cast<HICON>(LoadImageW(ResourceModule(), L"MAINICON", IMAGE_ICON, size, size, LR_SHARED));
    return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

void AllowMessage(HWND window, UINT message)
{
    using Filter = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    static const auto filter = reinterpret_cast<Filter>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")));
    if (filter)
        filter(window, message, 1 /* MSGFLT_ALLOW */, nullptr);
}

void InitCommonControlClasses()
{
    static const bool done = [] {
        INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_HOTKEY_CLASS |
                                                            ICC_LINK_CLASS | ICC_BAR_CLASSES};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    (void)done;
}

}  // namespace vantroo::win32
