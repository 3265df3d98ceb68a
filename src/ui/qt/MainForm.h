#pragma once
// The main window: the shortcut list, the options and about pages, the
// Help, Exit and Tray buttons, and the tray icon with its menu. Decisions
// are the controller's; this window forwards to it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QIcon>
#include <QLabel>
#include <QUrl>
#include <QWidget>

#include "core/Services.h"
#include "core/Views.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace Ui {
class TVantrooMainForm;
}

namespace vantroo {

class MainController;

// Vantroo's golden folder in 16, 32 and 48 pixels.
QIcon ApplicationIcon();

// The help document beside the executable (help/), else the one installed
// with it (../share/vantroo/help/), else "". Relative to the executable, so
// an installed tree works wherever its prefix is.
QString HelpDocumentPath(const QString& executableFolder);

// A link: blue and underlined, the hand cursor over it, purple once its
// target has been opened.
class TUrlLabel : public QLabel {
    Q_OBJECT
public:
    explicit TUrlLabel(QWidget* parent = nullptr);
    void SetTarget(const QUrl& target) { FTarget = target; }
    QUrl Target() const { return FTarget; }
    bool Visited() const { return FVisited; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetLinkColour(const QColor& colour);

    QUrl FTarget;
    bool FVisited = false;
};

class TVantrooMainForm : public QWidget, public IShortcutListView {
    Q_OBJECT
public:
    enum Page { PageShortcuts = 0, PageOptions = 1, PageAbout = 2 };

    TVantrooMainForm(MainController& controller, IFolderShell& shell, IMessageUi& messages,
                     const PlatformTexts& texts, QWidget* parent = nullptr);
    ~TVantrooMainForm() override;

    // The controller's creation (options, shortcuts, list), then the check
    // boxes from the loaded flags. The form must be attached to the
    // controller as its list view first.
    void FormCreate();
    void LoadOptionCheckBoxes();
    // The window's controls, made at its first showing (or by this call);
    // until then the list view's calls only keep the tray menu current.
    void CreateControls();
    bool ControlsCreated() const { return FUi != nullptr; }
    void setVisible(bool visible) override;

    // Start-up, once loading has ended: puts the icon into the tray, then
    // shows the window or leaves it to the tray. Started for the tray while
    // no tray exists it stays silent all the same (a desktop without a tray
    // starts it at every login); starting Vantroo again shows the window.
    void ShowAtStart(bool showMainWindow);
    // Whether the icon is in a tray, where the user can click it.
    bool TrayIconShown() const;

    // Adds or removes the tray icon.
    void SetTrayIconEnabled(bool enabled);
    QSystemTrayIcon* TrayIcon() const { return RzTrayIcon1; }
    QMenu* TrayMenu() const { return PopupMenuTray; }
    // Whether a tray can hold the icon; replaceable for tests.
    void SetTrayAvailableCheck(std::function<bool()> check) { FTrayAvailable = std::move(check); }

    // Shows the window on its current page and puts it on top.
    void ShowMainWindow();
    int CurrentPage() const;
    void SetCurrentPage(int page);

    // The close path of every normal end: saves and releases the hot keys
    // through the controller, then ends the application. False when the
    // save failed: Vantroo keeps running.
    bool CloseMainWindow();
    // The desktop session ends: the application quits without the close
    // path, so a close that Qt sends on the way out must not run it.
    void EndWithoutClosePath() { FClosed = true; }

    // IShortcutListView
    int SelectedIndex() const override;
    void SetSelectedIndex(int index) override;
    void SetRows(const std::vector<std::string>& rows) override;
    void SetStatusText(const std::string& text) override;
    void SetEditDeleteEnabled(bool enabled) override;

    // Buttons below the pages.
    void Button1Click();  // Tray
    void Button2Click();  // Exit
    void Button3Click();  // Help

    // Tray icon and menu.
    void RzTrayIcon1LButtonDown();
    void PopupMenuTrayPopup();
    void ConfigureShortcuts1Click();
    void ConfigureOptions1Click();
    void About1Click();
    void DisableandExit1Click();

Q_SIGNALS:
    // The close path has run: the application is ending.
    void Closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpFonts();
    void SetUpOptions(const PlatformTexts& texts);
    void CentreOnScreen();
    void SetUpAbout();
    void SetUpTray();

    MainController& FController;
    IFolderShell& FShell;
    IMessageUi& FMessages;
    const PlatformTexts FTexts;
    std::unique_ptr<Ui::TVantrooMainForm> FUi;

    QSystemTrayIcon* RzTrayIcon1 = nullptr;
    QMenu* PopupMenuTray = nullptr;
    QAction* N3_TopOfMenu = nullptr;
    std::function<bool()> FTrayAvailable;
    QIcon FIcon;

    bool FPlaced = false;  // centred at the first showing, then left where the user puts it
    bool FClosed = false;
};

}  // namespace vantroo
