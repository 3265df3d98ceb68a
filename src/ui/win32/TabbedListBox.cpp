#include "ui/win32/TabbedListBox.h"

#include <commctrl.h>

namespace vantroo::win32 {

namespace {

const wchar_t kHintClass[] = L"VantrooItemHint";
constexpr int kHintPadding = 2;

bool ApplicationIsForeground()
{
    DWORD process = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &process);
    return process == GetCurrentProcessId();
}

SIZE TextSize(HWND window, HFONT font, const std::wstring& text)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size;
}

}  // namespace

TabbedListBox::TabbedListBox(HWND parent, int id)
{
    FList = CreateChild(parent, WC_LISTBOXW, L"",
                        WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT,
                        id);
    SetWindowSubclass(FList, ListProc, 0, reinterpret_cast<DWORD_PTR>(this));

    WNDCLASSEXW hintClass = {};
    hintClass.cbSize = sizeof hintClass;
    if (!GetClassInfoExW(ResourceModule(), kHintClass, &hintClass)) {
        hintClass.style = CS_SAVEBITS;
        hintClass.lpfnWndProc = HintProc;
        hintClass.hInstance = ResourceModule();
        hintClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        hintClass.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
        hintClass.lpszClassName = kHintClass;
        RegisterClassExW(&hintClass);
    }
    FHint = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kHintClass, L"",
                            WS_POPUP | WS_BORDER, 0, 0, 0, 0, GetAncestor(parent, GA_ROOT), nullptr,
                            ResourceModule(), nullptr);
    SetWindowLongPtrW(FHint, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TabbedListBox::~TabbedListBox()
{
    RemoveWindowSubclass(FList, ListProc, 0);
    DestroyWindow(FHint);
}

void TabbedListBox::FontChanged()
{
    // One value: the list repeats it at every multiple.
    int stop = kTabStopQuarterChars;
    SendMessageW(FList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    const SIZE line = TextSize(FList, reinterpret_cast<HFONT>(SendMessageW(FList, WM_GETFONT, 0, 0)), L"Ag");
    SendMessageW(FList, LB_SETITEMHEIGHT, 0, line.cy);
    HideHint();
    InvalidateRect(FList, nullptr, TRUE);
}

std::wstring TabbedListBox::RowText(int index) const
{
    const LRESULT length = SendMessageW(FList, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length == LB_ERR)
        return {};
    std::wstring text(std::size_t(length) + 1, L'\0');
    SendMessageW(FList, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::size_t(length));
    return text;
}

std::wstring TabbedListBox::HintTextOf(const std::wstring& row)
{
    std::wstring text;
    for (wchar_t c : row)
        text += c == L'\t' ? std::wstring(8, L' ') : std::wstring(1, c);
    return text;
}

bool TabbedListBox::RowTooWide(int index) const
{
    RECT client = {};
    GetClientRect(FList, &client);
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(FList, WM_GETFONT, 0, 0));
    return TextSize(FList, font, RowText(index)).cx > client.right - 2;
}

void TabbedListBox::UpdateHint(POINT point)
{
    const LRESULT hit = SendMessageW(FList, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    const int row = HIWORD(hit) == 0 ? int(LOWORD(hit)) : -1;
    if (row < 0 || !ApplicationIsForeground() || !RowTooWide(row)) {
        HideHint();
        return;
    }
    if (row != FHintRow || !HintShown())
        ShowHint(row);
}

void TabbedListBox::ShowHint(int index)
{
    FHintRow = index;
    FHintText = HintTextOf(RowText(index));
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(FList, WM_GETFONT, 0, 0));
    const SIZE text = TextSize(FHint, font, FHintText);
    const int border = GetSystemMetrics(SM_CXBORDER);
    const int width = text.cx + 2 * (kHintPadding + border);
    const int height = text.cy + 2 * border;
    RECT row = {};
    SendMessageW(FList, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&row));
    POINT at = {row.left - 1, row.top + (row.bottom - row.top - height) / 2 - 2};
    ClientToScreen(FList, &at);
    SetWindowTextW(FHint, FHintText.c_str());
    SetWindowPos(FHint, HWND_TOPMOST, at.x, at.y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(FHint, nullptr, TRUE);
}

void TabbedListBox::HideHint()
{
    FHintRow = -1;
    if (FHint && IsWindowVisible(FHint))
        ShowWindow(FHint, SW_HIDE);
}

LRESULT CALLBACK TabbedListBox::ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR data)
{
    auto* self = reinterpret_cast<TabbedListBox*>(data);
    switch (message) {
    case WM_MOUSEMOVE:
        if (!self->FTracking) {
            TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, 0};
            self->FTracking = TrackMouseEvent(&track) != FALSE;
        }
        self->UpdateHint(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
        break;
    case WM_MOUSELEAVE:
        self->FTracking = false;
        self->HideHint();
        break;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_KILLFOCUS:
        self->HideHint();
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK TabbedListBox::HintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCHITTEST:
        // The pointer stays over the list beneath.
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_PAINT: {
        auto* self = reinterpret_cast<TabbedListBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (self) {
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(self->FList, WM_GETFONT, 0, 0)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
            TextOutW(dc, kHintPadding, 0, self->FHintText.c_str(), int(self->FHintText.size()));
            SelectObject(dc, old);
        }
        EndPaint(window, &paint);
        return 0;
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace vantroo::win32
