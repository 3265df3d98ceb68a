#include "ui/qt/MainForm.h"

#include <functional>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>

#include "core/MainController.h"
#include "ui/qt/TabbedListBox.h"
#include "ui/qt/TrayIcon.h"
#include "ui_main.h"

// The resources live in a static library: nothing would pull them in.
static void InitVantrooResources()
{
    Q_INIT_RESOURCE(vantroo);
}

namespace vantroo {

namespace {

constexpr const char* kProductName = "Orbelle Vantroo";
constexpr const char* kWebAddress = "https://www.example.com/vantroo";
constexpr const char* kMailTarget = "mailto:vantroo@example.com?subject=Orbelle%20Vantroo";
constexpr int kWindowFontPixels = 11;
constexpr int kTitleFontPixels = 27;

// Breaks a check box's caption into lines when the desktop's font makes it
// wider than the box, so no word is cut off.
void WrapCaption(QCheckBox* box)
{
    if (box->sizeHint().width() <= box->width())
        return;
    const QString caption = box->text();
    const QFontMetrics metrics(box->font());
    const int indicator = box->sizeHint().width() - metrics.horizontalAdvance(caption);
    QStringList lines;
    QString line;
    for (const QString& word : caption.split(QLatin1Char(' '))) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && indicator + metrics.horizontalAdvance(longer) > box->width()) {
            lines.append(line);
            line = word;
        } else {
            line = longer;
        }
    }
    lines.append(line);
    box->setText(lines.join(QLatin1Char('\n')));
}

// A check box's indicator may need more height than the design gave it.
void FitCheckBox(QCheckBox* box)
{
    WrapCaption(box);
    box->resize(box->width(), qMax(box->height(), box->sizeHint().height()));
}

}  // namespace

QIcon ApplicationIcon()
{
    InitVantrooResources();
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icons/vantroo-%1.png").arg(size), QSize(size, size));
    return icon;
}

// ---- TUrlLabel ---------------------------------------------------------------

TUrlLabel::TUrlLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    SetLinkColour(Qt::blue);
}

void TUrlLabel::SetLinkColour(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (FTarget.isValid() && QDesktopServices::openUrl(FTarget)) {
        FVisited = true;
        SetLinkColour(QColor(0x80, 0x00, 0x80));
    }
}

// ---- TVantrooMainForm ------------------------------------------------------

TVantrooMainForm::TVantrooMainForm(MainController& controller, const PlatformTexts& texts, QWidget* parent)
    : QWidget(parent),
      FController(controller),
      FTexts(texts),
      FTrayAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); })
{
    // Vantroo ends only through its close path: a message box closed while
    // this window is hidden must not end it as the last window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    setObjectName(QStringLiteral("VantrooMainForm"));
    setWindowTitle(QString::fromLatin1(kProductName));
    // No close box and no window menu: the window is left through its buttons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(457, 277);
    // Until its first showing the window already has the rectangle it will
    // be shown in, so a window placed over it (the shortcut dialog, when
    // Vantroo started in the tray) is placed as if it were shown.
    CentreOnScreen();
    FIcon = ApplicationIcon();
    setWindowIcon(FIcon);
    QFont windowFont = QApplication::font();
    windowFont.setPixelSize(kWindowFontPixels);
    setFont(windowFont);
    // The controls wait for the first showing (CreateControls): most starts
    // end in the tray, where nobody sees them.
    SetUpTray();
    FController.AttachMainForm(this);
}

void TVantrooMainForm::CreateControls()
{
    if (FUi)
        return;
    FUi = std::make_unique<Ui::TVantrooMainForm>();
    const QRect placed = geometry();
    FUi->setupUi(this);
    setGeometry(placed);
    SetUpFonts();
    SetUpOptions(FTexts);
    SetUpAbout();

    connect(FUi->ButtonNew, &QPushButton::clicked, this, [this] { FController.ButtonNewClick(); });
    connect(FUi->ButtonEdit, &QPushButton::clicked, this, [this] { FController.ButtonEditClick(); });
    connect(FUi->ButtonDelete, &QPushButton::clicked, this, [this] { FController.ButtonDeleteClick(); });
    connect(FUi->RzTabbedListBox1, &TTabbedListBox::UserSelectionChanged, this,
            [this] { FController.ListSelectionChanged(); });
    connect(FUi->RzTabbedListBox1, &TTabbedListBox::DoubleClicked, this,
            [this] { FController.RzTabbedListBox1DblClick(); });
    connect(FUi->Button1, &QPushButton::clicked, this, [this] { FController.Button1Click(); });
    connect(FUi->Button2, &QPushButton::clicked, this, [this] { FController.Button2Click(); });
    connect(FUi->Button3, &QPushButton::clicked, this, [this] { FController.Button3Click(); });

    // What the window would have shown had it existed all along.
    SetOptionChecks(FController.CurrentOptions());
    FController.RefreshShortcutList();
}

void TVantrooMainForm::setVisible(bool visible)
{
    if (visible)
        CreateControls();
    QWidget::setVisible(visible);
}

TVantrooMainForm::~TVantrooMainForm()
{
    FController.AttachMainForm(nullptr);
}

void TVantrooMainForm::SetUpFonts()
{
    QFont bold = font();
    bold.setBold(true);
    FUi->LabelStatus->setFont(bold);
    FUi->Button1->setFont(bold);

    // Arial or one of its metric twins; a style hint would make fontconfig
    // skip the twins for the desktop's default sans-serif.
    QFont title;
    title.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                       QStringLiteral("Nimbus Sans")});
    title.setPixelSize(kTitleFontPixels);
    title.setBold(true);
    title.setItalic(true);
    FUi->Label1->setFont(title);
}

void TVantrooMainForm::SetUpOptions(const PlatformTexts& texts)
{
    FUi->CheckBoxDClickEdit->setText(QString::fromStdString(texts.DClickEditsOption));
    FUi->CheckBoxRunOnStarup->setText(QString::fromStdString(texts.RunOnStarupOption));
    // Plain lambdas, not member pointers: GCC 12's address sanitizer reports
    // a call through a captured member pointer as a stack underflow.
    using Handler = std::function<void(bool)>;
    const std::pair<QCheckBox*, Handler> boxes[] = {
        {FUi->CheckBoxWeakWarn, [this](bool checked) { FController.CheckBoxWeakWarnClick(checked); }},
        {FUi->CheckBoxConfirmExit, [this](bool checked) { FController.CheckBoxConfirmExitClick(checked); }},
        {FUi->CheckBoxDClickEdit, [this](bool checked) { FController.CheckBoxDClickEditClick(checked); }},
        {FUi->CheckBoxRunOnStarup, [this](bool checked) { FController.CheckBoxRunOnStarupClick(checked); }},
    };
    for (const auto& [box, handler] : boxes) {
        FitCheckBox(box);
        connect(box, &QCheckBox::toggled, this, handler);
    }
}

void TVantrooMainForm::SetUpAbout()
{
    FUi->RzURLLabel1->SetTarget(QUrl(QString::fromLatin1(kWebAddress)));
    FUi->RzURLLabel2->SetTarget(QUrl(QString::fromLatin1(kMailTarget)));
    // These grow with their text, as the desktop's font may be wider than the design's.
    for (QLabel* label : {FUi->Label2, static_cast<QLabel*>(FUi->RzURLLabel1), static_cast<QLabel*>(FUi->RzURLLabel2)})
        label->adjustSize();
}

void TVantrooMainForm::SetUpTray()
{
    PopupMenuTray = new QMenu(this);
    PopupMenuTray->setObjectName(QStringLiteral("PopupMenuTray"));
    N3_TopOfMenu = PopupMenuTray->addSeparator();
    N3_TopOfMenu->setObjectName(QStringLiteral("N3_TopOfMenu"));

    // Queued: the handlers may open modal boxes, which must not run inside
    // the menu's (or the tray host's D-Bus call's) own handling.
    const auto addItem = [this](const char* name, const QString& caption, std::function<void()> handler) {
        QAction* action = PopupMenuTray->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, std::move(handler), Qt::QueuedConnection);
    };
    addItem("ConfigureShortcuts1", QStringLiteral("Configure Shortcuts"), [this] { FController.ConfigureShortcuts1Click(); });
    addItem("ConfigureOptions1", QStringLiteral("Configure Options"), [this] { FController.ConfigureOptions1Click(); });
    addItem("About1", QStringLiteral("About Vantroo"), [this] { FController.About1Click(); });
    PopupMenuTray->addSeparator()->setObjectName(QStringLiteral("N1"));
    addItem("Help1", QStringLiteral("Help"), [this] { FController.Help1Click(); });
    addItem("DisableandExit1", QStringLiteral("Exit Vantroo"), [this] { FController.DisableandExit1Click(); });
    connect(PopupMenuTray, &QMenu::aboutToShow, this, &TVantrooMainForm::PopupMenuTrayPopup);

    RzTrayIcon1 = new QSystemTrayIcon(FIcon, this);
    RzTrayIcon1->setToolTip(QString::fromLatin1(kProductName));
    RzTrayIcon1->setContextMenu(PopupMenuTray);
    KeepTrayIconRegistered(*RzTrayIcon1);
    connect(RzTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            RzTrayIcon1LButtonDown();
    });
}

void TVantrooMainForm::FormCreate()
{
    FController.FormCreate();
}

void TVantrooMainForm::SetOptionChecks(const Options& options)
{
    if (!FUi)
        return;
    FUi->CheckBoxWeakWarn->setChecked(options.WarnWeakKey);
    FUi->CheckBoxConfirmExit->setChecked(options.ConfirmExit);
    FUi->CheckBoxDClickEdit->setChecked(options.DClickEdits);
    FUi->CheckBoxRunOnStarup->setChecked(options.RunOnStarup);
}

void TVantrooMainForm::ShowAtStart(bool showMainWindow)
{
    FController.ShowAtStart(showMainWindow);
}

void TVantrooMainForm::ShowTrayIcon()
{
    RzTrayIcon1->show();
    // Shown, the icon may have handed its menu to a tray host: give it the folders now.
    if (TrayMenuFormOf(*PopupMenuTray) == TrayMenuForm::DBusMenu)
        PopupMenuTrayPopup();
}

void TVantrooMainForm::StartTrayGrace(int ms)
{
    QTimer::singleShot(ms, this, [this] { FController.TrayGraceEnded(); });
}

void TVantrooMainForm::SetTrayIconEnabled(bool enabled)
{
    RzTrayIcon1->setVisible(enabled);
}

bool TVantrooMainForm::TrayIconShown() const
{
    return RzTrayIcon1->isVisible() && FTrayAvailable();
}

void TVantrooMainForm::ShowMainWindow()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    BringLastActiveForward();
}

int TVantrooMainForm::CurrentPage() const
{
    const_cast<TVantrooMainForm*>(this)->CreateControls();
    return FUi->PageControl1->currentIndex();
}

void TVantrooMainForm::SetCurrentPage(int page)
{
    CreateControls();
    FUi->PageControl1->setCurrentIndex(page);
}

MainPage TVantrooMainForm::ActivePage() const
{
    return MainPage(CurrentPage());
}

void TVantrooMainForm::SetActivePage(MainPage page)
{
    SetCurrentPage(int(page));
}

bool TVantrooMainForm::MainWindowVisible() const
{
    return isVisible();
}

void TVantrooMainForm::HideMainWindow()
{
    hide();
}

void TVantrooMainForm::MinimizeMainWindow()
{
    showMinimized();
}

void TVantrooMainForm::EndApplication()
{
    Q_EMIT Closed();
    QCoreApplication::quit();
}

// ---- list view ---------------------------------------------------------------

int TVantrooMainForm::SelectedIndex() const
{
    if (!FUi)
        return -1;
    return FUi->RzTabbedListBox1->SelectedIndex();
}

void TVantrooMainForm::SetSelectedIndex(int index)
{
    if (!FUi)
        return;
    FUi->RzTabbedListBox1->SetSelectedIndex(index);
}

void TVantrooMainForm::SetRows(const std::vector<std::string>& rows)
{
    if (FUi) {
        QStringList list;
        list.reserve(qsizetype(rows.size()));
        for (const std::string& row : rows)
            list.append(QString::fromStdString(row));
        FUi->RzTabbedListBox1->SetRows(list);
    }
    // The table changed. A tray host that draws the menu from D-Bus builds it
    // before it asks Qt to fill it in, and does not resize it for items that
    // arrive while it is open: keep the folder items current all along.
    // Qt's own menu is filled in as it opens.
    if (TrayMenuFormOf(*PopupMenuTray) == TrayMenuForm::DBusMenu)
        PopupMenuTrayPopup();
}

void TVantrooMainForm::SetStatusText(const std::string& text)
{
    if (!FUi)
        return;
    FUi->LabelStatus->setText(QString::fromStdString(text));
}

void TVantrooMainForm::SetEditDeleteEnabled(bool enabled)
{
    if (!FUi)
        return;
    FUi->ButtonDelete->setEnabled(enabled);
    FUi->ButtonEdit->setEnabled(enabled);
}

// ---- tray ------------------------------------------------------------------------

void TVantrooMainForm::RzTrayIcon1LButtonDown()
{
    FController.RzTrayIcon1LButtonDown();
}

void TVantrooMainForm::BringLastActiveForward()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void TVantrooMainForm::PopupMenuTrayPopup()
{
    RebuildTrayFolderItems(*PopupMenuTray, N3_TopOfMenu, FController.TrayFolderItems(),
                           [this](const std::string& path) { FController.OpenFolder(path); });
}

// ---- events ----------------------------------------------------------------------

void TVantrooMainForm::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    FIcon.paint(&painter, QRect(3, height() - 34, 32, 32));
}

void TVantrooMainForm::showEvent(QShowEvent* event)
{
    if (!FPlaced) {
        FPlaced = true;
        // Again: the screen may have changed since start (a panel that came later).
        CentreOnScreen();
    }
    QWidget::showEvent(event);
}

void TVantrooMainForm::CentreOnScreen()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The client area, as the window's frame is not known yet.
        QRect placed(QPoint(0, 0), size());
        placed.moveCenter(screen->availableGeometry().center());
        setGeometry(placed);
    }
}

void TVantrooMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window manager gives a window just shown the focus once it is
    // mapped, after the dialog was raised (when the window came from the
    // wait for a tray, or the tray icon); and a click on the blocked window
    // focuses it too.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        BringLastActiveForward();
}

void TVantrooMainForm::closeEvent(QCloseEvent* event)
{
    // A close request from the window manager takes the same path as Exit,
    // without its question; a failed save keeps Vantroo running.
    if (FController.CloseMainWindow())
        event->accept();
    else
        event->ignore();
}

}  // namespace vantroo
