#pragma once
// The views the commands drive: message boxes, the shortcut dialog and the
// shortcut list. Each platform's widgets implement them; tests answer them
// from a script.

#include <functional>
#include <string>
#include <vector>

#include "core/SettingsFile.h"
#include "core/Texts.h"
#include "hotkeys/ShortcutCode.h"

namespace vantroo {

// Message boxes of the application, all modal.
class IMessageUi {
public:
    virtual ~IMessageUi() = default;
    // The plain message dialog: caption "Vantroo", no icon, one OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A Yes/No question without icon, Yes preselected; true for Yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    // The error report: caption "Vantroo", stop icon, OK; text as ErrorReportText.
    virtual void ShowError(const std::string& message) = 0;
};

// The shortcut dialog as the commands drive it.
class IShortcutDialog {
public:
    enum class Focus { Folder, Key };
    virtual ~IShortcutDialog() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetFolder(const std::string& folder) = 0;
    virtual std::string Folder() const = 0;
    virtual void SetKey(ShortcutCode key) = 0;
    virtual ShortcutCode Key() const = 0;
    virtual void SetInitialFocus(Focus focus) = 0;
    // Shows the dialog modally; true when it was closed with OK.
    virtual bool Execute() = 0;
    // Whether the key field is open and records the keys pressed: a press
    // of one of Vantroo's own keys then goes into the field.
    virtual bool RecordsKey() const { return false; }
    // Puts key into the key field, as if it had been pressed there.
    virtual void RecordKey(ShortcutCode key) { SetKey(key); }
};

// The shortcut list on the main window and the status line below it.
class IShortcutListView {
public:
    virtual ~IShortcutListView() = default;
    virtual int SelectedIndex() const = 0;  // -1 when no row is selected
    // Selecting does not raise the list's selection-change handler.
    virtual void SetSelectedIndex(int index) = 0;
    virtual void SetRows(const std::vector<std::string>& rows) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetEditDeleteEnabled(bool enabled) = 0;
};

// The pages of the main window, in the order of its tabs.
enum class MainPage { Shortcuts = 0, Options = 1, About = 2 };
inline constexpr int kMainPageCount = 3;

// What a click on a link of the about page opens.
enum class AboutLink { WebSite, Email };

// The main window's frame and the tray icon beside it, as the commands drive
// them. What to show, hide or end is the controller's choice; the view does it.
class IMainWindowView {
public:
    virtual ~IMainWindowView() = default;
    // Visible and on top, on the page it shows.
    virtual void ShowMainWindow() = 0;
    // The window the user was in last (the dialog or a box open over the
    // main window) comes to the front.
    virtual void BringLastActiveForward() = 0;
    virtual void HideMainWindow() = 0;
    virtual void MinimizeMainWindow() = 0;
    virtual bool MainWindowVisible() const = 0;
    // The page shown, also while the window's controls are not made yet.
    virtual MainPage ActivePage() const = 0;
    virtual void SetActivePage(MainPage page) = 0;
    // The Options page's check boxes show these flags.
    virtual void SetOptionChecks(const Options& options) = 0;
    // Puts the icon into the tray (again, when the tray has lost it).
    virtual void ShowTrayIcon() = 0;
    virtual void RemoveTrayIcon() = 0;
    // Whether a tray holds the icon, so a hidden window can be brought back.
    virtual bool TrayIconShown() const = 0;
    // Calls MainController::TrayGraceEnded once ms have passed.
    virtual void StartTrayGrace(int ms) = 0;
    // A notification from the tray icon (a balloon), which needs no answer;
    // false where the tray cannot show one.
    virtual bool ShowTrayNotice(const std::string& text)
    {
        (void)text;
        return false;
    }
    // The close path has run: the icon goes, the window with it, and the
    // application ends.
    virtual void EndApplication() = 0;
};

// The main window with its dialog and tray icon, as the start-up sequence
// holds it: made, attached to the controller, and gone at the end.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    // Called when the close path has run and the application should end.
    virtual void OnClosed(std::function<void()> handler) = 0;
};

}  // namespace vantroo
