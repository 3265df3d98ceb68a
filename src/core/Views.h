#pragma once
// The views the commands drive: message boxes, the shortcut dialog and the
// shortcut list. Each platform's widgets implement them; tests answer them
// from a script.

#include <functional>
#include <string>
#include <vector>

#include "hotkeys/ShortCut.h"

namespace vantroo {

// Words that name the system around Vantroo (its file manager, how programs
// start with the session). Each platform's composition fills them in; the
// views show them as given.
struct PlatformTexts {
    std::string DClickEditsOption;  // the options page's double-click check box
    std::string RunOnStarupOption;  // the options page's start-up check box
};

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
    virtual void SetKey(TShortCut key) = 0;
    virtual TShortCut Key() const = 0;
    virtual void SetInitialFocus(Focus focus) = 0;
    // Shows the dialog modally; true when it was closed with OK.
    virtual bool Execute() = 0;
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

// The main window as the start-up sequence drives it, with its dialog and
// tray icon.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    // The controller's creation (options, shortcuts, list), then the option
    // controls from the loaded flags.
    virtual void FormCreate() = 0;
    // Once loading has ended: the tray icon, then the window or the tray alone.
    virtual void ShowAtStart(bool showMainWindow) = 0;
    // The session ends: the application quits without the close path.
    virtual void EndWithoutClosePath() = 0;
    // Called when the close path has run and the application should end.
    virtual void OnClosed(std::function<void()> handler) = 0;
};

}  // namespace vantroo
