#pragma once
// Layouts are designed in pixels at 96 dpi; every window places its
// controls again, and makes its fonts again, for the DPI of its monitor.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

#include <string>
#include <vector>

namespace vantroo::win32 {

inline constexpr int kDesignDpi = 96;

// The DPI of the monitor the window is on (96 where the system cannot say).
int DpiOf(HWND window);
inline int Scale(int designPixels, int dpi) { return MulDiv(designPixels, dpi, kDesignDpi); }

// A font of the given pixel height at 96 dpi, made for dpi.
HFONT CreateDesignFont(const wchar_t* face, int designPixels, int dpi, bool bold = false,
                       bool italic = false, BYTE charSet = DEFAULT_CHARSET);

// The window's outer size for a client area of the given design size.
SIZE OuterSizeFor(HWND window, int clientWidth, int clientHeight, int dpi);

// A child control. The font is set by the Layout.
HWND CreateChild(HWND parent, const wchar_t* windowClass, const std::wstring& text, DWORD style,
                 int id, DWORD exStyle = 0);

// Controls at their design rectangles, placed again for each DPI.
class Layout {
public:
    Layout() = default;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    // Forgets the controls (their windows are gone); the fonts stay until
    // the next Apply.
    void Clear() { FItems.clear(); }
    enum class FontKind { Normal, Bold };
    // grow: the control is widened to its text when the font is wider than
    // the design's, so no caption is cut.
    void Add(HWND control, int left, int top, int width, int height,
             FontKind font = FontKind::Normal, bool grow = false);
    // Places every control and gives it its font (owned by the Layout).
    void Apply(int dpi);
    int Dpi() const { return FDpi; }
    HFONT Font(FontKind kind) const { return kind == FontKind::Bold ? FBold : FNormal; }
    ~Layout();

private:
    struct Item {
        HWND Control;
        RECT Design;  // left, top, width, height
        FontKind Font;
        bool Grow;
    };
    std::vector<Item> FItems;
    HFONT FNormal = nullptr;
    HFONT FBold = nullptr;
    int FDpi = kDesignDpi;
};

// The text of a window.
std::wstring WindowText(HWND window);

// The module that holds the resources: the executable.
HINSTANCE ResourceModule();

// The golden folder at the given size (the system's icon where it is missing).
HICON ApplicationIcon(int size);

// Lets message through to window from programs of a lower integrity level,
// where the system has the filter (an elevated Vantroo).
void AllowMessage(HWND window, UINT message);

// Registers the common controls' window classes (tab, hot key, link...),
// once: the first window that holds one calls it.
void InitCommonControlClasses();

}  // namespace vantroo::win32
