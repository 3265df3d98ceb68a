#pragma once
// The main window: the shortcut list, the options and about pages, the
// Help, Exit and Tray buttons, and the tray icon with its menu. Decisions
// are the controller's; this window forwards to it.

#include "ui/win32/Layout.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MainController.h"
#include "ui/win32/TabbedListBox.h"
#include "ui/win32/TrayIcon.h"
#include "ui/win32/TrayMenu.h"
#include "ui/win32/Win32Views.h"

namespace vantroo::win32 {

class MainWindow : public IShortcutListView, public IMainWindowView {
public:
    enum ControlId {
        IdPages = 100, IdStatusLabel, IdTrayButton, IdExitButton, IdHelpButton,
        IdNewButton, IdEditButton, IdDeleteButton, IdShortcutList,
        IdWarnWeakKeyBox, IdConfirmExitBox, IdDoubleClickEditsBox, IdRunAtStartupBox,
        IdWebSiteLink, IdEmailLink, IdSwitchFileDialogsBox,
    };
    // The tray icon's messages to this window.
    static constexpr UINT kTrayMessage = TrayIcon::kMessage;
    // Attaches itself to controller as its main form while it exists.
    MainWindow(MainController& controller, PlatformTexts texts, Win32WindowHooks hooks);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Handle() const { return FWindow; }
    HWND Control(ControlId id) const;
    void SetOnClosed(std::function<void()> handler) { FOnClosed = std::move(handler); }

    // The window's controls, made at its first showing (or by this call);
    // until then the list view's calls are left to the controls' making.
    void CreateControls();
    bool ControlsCreated() const { return Pages != nullptr; }

    // IMainWindowView
    void ShowMainWindow() override;
    void BringLastActiveForward() override;
    void HideMainWindow() override;
    void MinimizeMainWindow() override;
    bool MainWindowVisible() const override;
    MainPage ActivePage() const override;
    void SetActivePage(MainPage page) override;
    void SetOptionChecks(const Options& options) override;
    void ShowTrayIcon() override;
    void RemoveTrayIcon() override;
    bool TrayIconShown() const override { return FTrayIcon->Added(); }
    void StartTrayGrace(int ms) override;
    bool ShowTrayNotice(const std::string& text) override;
    void EndApplication() override;

    // IShortcutListView
    int SelectedIndex() const override;
    void SetSelectedIndex(int index) override;
    void SetRows(const std::vector<std::string>& rows) override;
    void SetStatusText(const std::string& text) override;
    void SetEditDeleteEnabled(bool enabled) override;

    // Tray icon and menu.
    bool TrayIconAdded() const { return FTrayIcon->Added(); }
    // The menu's items as the next opening shows them, in a fresh menu.
    HMENU TrayMenuAboutToShow();
    // Runs a chosen item of the menu last built.
    void TrayMenuCommand(unsigned id);
    TabbedListBox& List() { return *FList; }

private:
    void CentreOnWorkArea();
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK PageProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void MakeControls();
    HWND CreatePage();
    void ApplyDpi(int dpi);
    void ShowPage(MainPage page);
    void OnCommand(int id, int code);
    void OnNotify(const NMHDR& header);
    void OnPaint();
    HWND Page(MainPage page) const { return FPages[std::size_t(page)]; }
    void OpenTrayMenu();
    bool TranslateKeyboard(MSG& message);
    // Tab's round: the page control, the controls of the page shown, then
    // Help, Exit and Tray; back with back.
    void MoveFocusByTab(bool back);

    MainController& FController;
    const PlatformTexts FTexts;
    Win32WindowHooks FHooks;
    std::function<void()> FOnClosed;

    HWND FWindow = nullptr;
    HWND Pages = nullptr;
    HWND TitleLabel = nullptr;
    std::array<HWND, 3> FPages = {};
    std::array<HWND, IdSwitchFileDialogsBox - IdPages + 1> FControls = {};  // IdSwitchFileDialogsBox is the last id
    std::unique_ptr<TabbedListBox> FList;
    Layout FLayout;      // controls on the window
    Layout FPageLayout;  // controls on the pages, placed once the pages are
    HFONT FTitleFont = nullptr;
    HHOOK FKeyboardHook = nullptr;
    HWND FLastFocus = nullptr;

    std::unique_ptr<TrayIcon> FTrayIcon;

    bool FPlaced = false;
    MainPage FPage = kFirstPage;  // the page to show, also before the controls exist
};

}  // namespace vantroo::win32
