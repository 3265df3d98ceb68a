#pragma once
// The shortcut list: a list box with one tab stop every 17 average
// character widths, and item hints that show a row too wide for the list.

#include "ui/win32/Layout.h"

#include <string>

namespace vantroo::win32 {

class TabbedListBox {
public:
    static constexpr int kTabStopQuarterChars = 17 * 4;

    TabbedListBox(HWND parent, int id);
    ~TabbedListBox();
    TabbedListBox(const TabbedListBox&) = delete;
    TabbedListBox& operator=(const TabbedListBox&) = delete;

    HWND Handle() const { return FList; }
    // The tab stop is measured in the list's font: set again after a font change.
    void FontChanged();

    // The hint of the row under the point (client coordinates of the list),
    // shown, moved or removed as the rules say. Called on mouse moves.
    void UpdateHint(POINT point);
    void HideHint();
    HWND HintWindow() const { return FHint; }
    bool HintShown() const { return FHint && IsWindowVisible(FHint); }
    std::wstring HintText() const { return FHintText; }

    // A row's text with each tab shown as eight spaces.
    static std::wstring HintTextOf(const std::wstring& row);
    // Whether the row, measured as one line with the tab as an ordinary
    // character, is wider than the list's client width less 2 pixels.
    bool RowTooWide(int index) const;

private:
    static LRESULT CALLBACK ListProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    static LRESULT CALLBACK HintProc(HWND, UINT, WPARAM, LPARAM);
    std::wstring RowText(int index) const;
    void ShowHint(int index);

    HWND FList = nullptr;
    HWND FHint = nullptr;
    int FHintRow = -1;
    std::wstring FHintText;
    bool FTracking = false;
};

}  // namespace vantroo::win32
