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
#include <QWidget>

#include "core/MainController.h"
#include "core/Views.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace Ui {
class MainWindow;
}

namespace vantroo {

// Vantroo's golden folder in 16, 32 and 48 pixels.
QIcon ApplicationIcon();

// A link: blue and underlined, the hand cursor over it, purple once its
// target has been opened. Tab reaches it and Enter or Space opens it, as a
// click does; screen readers see a link.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);
    // open opens the link's target, true when it did.
    void SetOpen(std::function<bool()> open) { FOpen = std::move(open); }
    bool Visited() const { return FVisited; }
    // Opens the target through the desktop.
    void Open();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetLinkColour(const QColor& colour);

    std::function<bool()> FOpen;
    bool FVisited = false;
};

class MainWindow : public QWidget, public IShortcutListView, public IMainWindowView {
    Q_OBJECT
public:
    // Attaches itself to controller as its main form while it exists.
    MainWindow(MainController& controller, const PlatformTexts& texts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's controls, made at its first showing (or by this call);
    // until then the list view's calls only keep the tray menu current.
    void CreateControls();
    bool ControlsCreated() const { return FUi != nullptr; }
    void setVisible(bool visible) override;

    // Adds or removes the tray icon.
    void SetTrayIconEnabled(bool enabled);
    QSystemTrayIcon* TrayIcon() const { return FTrayIcon; }
    QMenu* TrayMenu() const { return FTrayMenu; }
    // Whether a tray can hold the icon; replaceable for tests.
    void SetTrayAvailableCheck(std::function<bool()> check) { FTrayAvailable = std::move(check); }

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
    bool TrayIconShown() const override;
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
    void ShowFromTray();
    void TrayMenuAboutToShow();

Q_SIGNALS:
    // The close path has run: the application is ending.
    void Closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpTexts();
    void SetUpFonts();
    void SetUpOptions();
    void CentreOnScreen();
    void SetUpAbout();
    void SetUpTray();

    MainController& FController;
    const PlatformTexts FTexts;
    std::unique_ptr<Ui::MainWindow> FUi;

    QSystemTrayIcon* FTrayIcon = nullptr;
    QMenu* FTrayMenu = nullptr;
    QAction* FixedItemsSeparator = nullptr;
    std::function<bool()> FTrayAvailable;
    QIcon FIcon;

    MainPage FPage = kFirstPage;  // the page to show before the controls exist
    bool FPlaced = false;  // centred at the first showing, then left where the user puts it
};

}  // namespace vantroo
