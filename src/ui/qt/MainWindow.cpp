#include "ui/qt/MainWindow.h"

#include <functional>
#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>

#include "core/MainController.h"
#include "ui/qt/TabbedListBox.h"
#include "ui/qt/TrayIcon.h"
#include "ui_MainWindow.h"

// The resources live in a static library: nothing would pull them in.
static void InitVantrooResources()
{
    Q_INIT_RESOURCE(vantroo);
}

namespace vantroo {

namespace {

constexpr int kWindowFontPixels = 11;
constexpr int kTitleFontPixels = 27;

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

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
    // A screen reader reads the caption as one sentence, without the break.
    box->setAccessibleName(caption);
    box->setText(lines.join(QLatin1Char('\n')));
}

// A check box's indicator may need more height than the design gave it.
void FitCheckBox(QCheckBox* box)
{
    WrapCaption(box);
    box->resize(box->width(), qMax(box->height(), box->sizeHint().height()));
}

// What a screen reader sees of a LinkLabel: a link named by its text, which
// its press action opens.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}


    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const LinkLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<LinkLabel*>(widget())->Open();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Vantroo's own widgets as screen readers see them: the main window is a
// window (a plain widget would be a mere pane), a link label a link.
QAccessibleInterface* AccessibleOf(const QString& className, QObject* object)
{
    if (className == QLatin1String(LinkLabel::staticMetaObject.className()))
        return new LinkAccessible(static_cast<LinkLabel*>(object));
    if (className == QLatin1String(MainWindow::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<MainWindow*>(object), QAccessible::Window);
    return nullptr;
}

void InstallAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleOf);
        return true;
    }();
    Q_UNUSED(installed);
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

// ---- LinkLabel ---------------------------------------------------------------

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    InstallAccessibleFactory();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    SetLinkColour(Qt::blue);
}

void LinkLabel::SetLinkColour(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}

void LinkLabel::Open()
{
    if (FOpen && FOpen()) {
        FVisited = true;
        SetLinkColour(QColor(0x80, 0x00, 0x80));
    }
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Open();
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            event->accept();
            Open();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // Where the keyboard is, for those who use it.
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = contentsRect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// ---- MainWindow ------------------------------------------------------

MainWindow::MainWindow(MainController& controller, const PlatformTexts& texts, QWidget* parent)
    : QWidget(parent),
      FController(controller),
      FTexts(texts),
      FTrayAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); })
{
    InstallAccessibleFactory();
    // Vantroo ends only through its close path: a message box closed while
    // this window is hidden must not end it as the last window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(Text(kProductName));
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
    FController.AttachMainWindow(this);
}

void MainWindow::CreateControls()
{
    if (FUi)
        return;
    FUi = std::make_unique<Ui::MainWindow>();
    const QRect placed = geometry();
    FUi->setupUi(this);
    setGeometry(placed);
    SetUpTexts();
    SetUpFonts();
    SetUpOptions();
    SetUpAbout();
    FUi->Pages->setCurrentIndex(int(FPage));

    connect(FUi->NewButton, &QPushButton::clicked, this, [this] { FController.NewShortcut(); });
    connect(FUi->EditButton, &QPushButton::clicked, this, [this] { FController.EditSelected(); });
    connect(FUi->DeleteButton, &QPushButton::clicked, this, [this] { FController.DeleteSelected(); });
    connect(FUi->ShortcutList, &TabbedListBox::UserSelectionChanged, this,
            [this] { FController.ListSelectionChanged(); });
    connect(FUi->ShortcutList, &TabbedListBox::DoubleClicked, this,
            [this] { FController.ActivateSelected(); });
    connect(FUi->TrayButton, &QPushButton::clicked, this, [this] { FController.HideToTray(); });
    connect(FUi->ExitButton, &QPushButton::clicked, this, [this] { FController.Exit(); });
    connect(FUi->HelpButton, &QPushButton::clicked, this, [this] { FController.OpenHelp(); });

    // What the window would have shown had it existed all along.
    SetOptionChecks(FController.CurrentOptions());
    FController.RefreshShortcutList();
}

void MainWindow::setVisible(bool visible)
{
    if (visible)
        CreateControls();
    QWidget::setVisible(visible);
}

MainWindow::~MainWindow()
{
    FController.AttachMainWindow(nullptr);
}

void MainWindow::SetUpFonts()
{
    QFont bold = font();
    bold.setBold(true);
    FUi->StatusLabel->setFont(bold);
    FUi->TrayButton->setFont(bold);

    // Arial or one of its metric twins; a style hint would make fontconfig
    // skip the twins for the desktop's default sans-serif.
    QFont title;
    title.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                       QStringLiteral("Nimbus Sans")});
    title.setPixelSize(kTitleFontPixels);
    title.setBold(true);
    title.setItalic(true);
    FUi->TitleLabel->setFont(title);
}

void MainWindow::SetUpTexts()
{
    const std::pair<QAbstractButton*, QString> buttons[] = {
        {FUi->NewButton, Text(kNewButtonCaption)},
        {FUi->EditButton, Text(kEditButtonCaption)},
        {FUi->DeleteButton, Text(kDeleteButtonCaption)},
        {FUi->HelpButton, Text(kHelpButtonCaption)},
        {FUi->ExitButton, Text(kExitButtonCaption)},
        {FUi->TrayButton, Text(kTrayButtonCaption)},
        {FUi->WarnWeakKeyBox, Text(kWarnWeakKeyOption)},
        {FUi->ConfirmExitBox, Text(kConfirmExitOption)},
        {FUi->DoubleClickEditsBox, Text(FTexts.DoubleClickEditsOption)},
        {FUi->SwitchFileDialogsBox, Text(kSwitchFileDialogsOption)},
        {FUi->RunAtStartupBox, Text(FTexts.RunAtStartupOption)},
    };
    for (const auto& [button, text] : buttons)
        button->setText(text);
    const std::pair<QWidget*, const char*> pages[] = {
        {FUi->ShortcutsPage, kShortcutsPageCaption},
        {FUi->OptionsPage, kOptionsPageCaption},
        {FUi->AboutPage, kAboutPageCaption},
    };
    for (const auto& [page, caption] : pages)
        FUi->Pages->setTabText(FUi->Pages->indexOf(page), Text(caption));
    const std::pair<QLabel*, QString> labels[] = {
        {FUi->TitleLabel, Text(kProductName)},
        {FUi->VersionLabel, Text(AboutVersionText())},
        {FUi->FreewareLabel, Text(kAboutText)},
        {FUi->WebSiteLink, Text(kWebSiteAddress)},
        {FUi->EmailLink, Text(kEmailCaption)},
        {FUi->CopyrightLabel, Text(kCopyrightText)},
    };
    for (const auto& [label, text] : labels)
        label->setText(text);
    FUi->ShortcutList->setAccessibleName(Text(kShortcutListName));
}

void MainWindow::SetUpOptions()
{
    // Plain lambdas, not member pointers: GCC 12's address sanitizer reports
    // a call through a captured member pointer as a stack underflow.
    using Handler = std::function<void(bool)>;
    const std::pair<QCheckBox*, Handler> boxes[] = {
        {FUi->WarnWeakKeyBox, [this](bool checked) { FController.SetWarnWeakKey(checked); }},
        {FUi->ConfirmExitBox, [this](bool checked) { FController.SetConfirmExit(checked); }},
        {FUi->DoubleClickEditsBox, [this](bool checked) { FController.SetDoubleClickEdits(checked); }},
        {FUi->SwitchFileDialogsBox, [this](bool checked) { FController.SetSwitchFileDialogs(checked); }},
        {FUi->RunAtStartupBox, [this](bool checked) { FController.SetRunAtStartup(checked); }},
    };
    for (const auto& [box, handler] : boxes) {
        FitCheckBox(box);
        connect(box, &QCheckBox::toggled, this, handler);
    }
}

void MainWindow::SetUpAbout()
{
    FUi->WebSiteLink->SetOpen([this] { return FController.OpenAboutLink(AboutLink::WebSite); });
    FUi->EmailLink->SetOpen([this] { return FController.OpenAboutLink(AboutLink::Email); });
    // These grow with their text, as the desktop's font may be wider than the design's.
    for (QLabel* label : {FUi->VersionLabel, static_cast<QLabel*>(FUi->WebSiteLink), static_cast<QLabel*>(FUi->EmailLink)})
        label->adjustSize();
}

void MainWindow::SetUpTray()
{
    FTrayMenu = new QMenu(this);
    FTrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    FTrayMenu->setAccessibleName(Text(kProductName));
    // The folder items go above it; it shows only below them.
    FixedItemsSeparator = FTrayMenu->addSeparator();
    FixedItemsSeparator->setObjectName(QStringLiteral("FixedItemsSeparator"));
    for (const TrayMenuItem& item : TrayMenuItems({})) {
        QAction* action = item.IsSeparator() ? FTrayMenu->addSeparator() : FTrayMenu->addAction(Text(item.Caption));
        action->setObjectName(Text(item.Name));
        // Queued: the handlers may open modal boxes, which must not run
        // inside the menu's (or the tray host's D-Bus call's) own handling.
        if (!item.IsSeparator())
            connect(action, &QAction::triggered, this, [this, id = item.Id] { FController.TrayItemChosen(id); },
                    Qt::QueuedConnection);
    }
    connect(FTrayMenu, &QMenu::aboutToShow, this, &MainWindow::TrayMenuAboutToShow);
    PublishTrayMenuOnAccessibilityBus(*FTrayMenu);

    FTrayIcon = new QSystemTrayIcon(FIcon, this);
    FTrayIcon->setToolTip(Text(kProductName));
    FTrayIcon->setContextMenu(FTrayMenu);
    KeepTrayIconRegistered(*FTrayIcon);
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            ShowFromTray();
    });
}

void MainWindow::SetOptionChecks(const Options& options)
{
    if (!FUi)
        return;
    FUi->WarnWeakKeyBox->setChecked(options.WarnWeakKey);
    FUi->ConfirmExitBox->setChecked(options.ConfirmExit);
    FUi->DoubleClickEditsBox->setChecked(options.DoubleClickEdits);
    FUi->SwitchFileDialogsBox->setChecked(options.SwitchFileDialogs);
    FUi->RunAtStartupBox->setChecked(options.RunAtStartup);
}

void MainWindow::ShowTrayIcon()
{
    FTrayIcon->show();
    // Shown, the icon may have handed its menu to a tray host: give it the folders now.
    if (TrayMenuFormOf(*FTrayMenu) == TrayMenuForm::DBusMenu)
        TrayMenuAboutToShow();
}

void MainWindow::StartTrayGrace(int ms)
{
    QTimer::singleShot(ms, this, [this] { FController.TrayGraceEnded(); });
}

void MainWindow::RemoveTrayIcon()
{
    FTrayIcon->hide();
}

void MainWindow::SetTrayIconEnabled(bool enabled)
{
    FTrayIcon->setVisible(enabled);
}

bool MainWindow::ShowTrayNotice(const std::string& text)
{
    // A StatusNotifierItem's host or the XEmbed tray's balloon: Qt knows
    // which can show one.
    if (!TrayIconShown() || !QSystemTrayIcon::supportsMessages())
        return false;
    FTrayIcon->showMessage(QString::fromUtf8(kApplicationTitle), QString::fromStdString(text),
                           QSystemTrayIcon::Warning);
    return true;
}

bool MainWindow::TrayIconShown() const
{
    return FTrayIcon->isVisible() && FTrayAvailable();
}

void MainWindow::ShowMainWindow()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    BringLastActiveForward();
}

MainPage MainWindow::ActivePage() const
{
    return FUi ? MainPage(FUi->Pages->currentIndex()) : FPage;
}

void MainWindow::SetActivePage(MainPage page)
{
    FPage = page;
    if (FUi)
        FUi->Pages->setCurrentIndex(int(page));
}

bool MainWindow::MainWindowVisible() const
{
    return isVisible();
}

void MainWindow::HideMainWindow()
{
    hide();
}

void MainWindow::MinimizeMainWindow()
{
    showMinimized();
}

void MainWindow::EndApplication()
{
    Q_EMIT Closed();
    QCoreApplication::quit();
}

// ---- list view ---------------------------------------------------------------

int MainWindow::SelectedIndex() const
{
    if (!FUi)
        return -1;
    return FUi->ShortcutList->SelectedIndex();
}

void MainWindow::SetSelectedIndex(int index)
{
    if (!FUi)
        return;
    FUi->ShortcutList->SetSelectedIndex(index);
}

void MainWindow::SetRows(const std::vector<std::string>& rows)
{
    if (FUi) {
        QStringList list;
        list.reserve(qsizetype(rows.size()));
        for (const std::string& row : rows)
            list.append(QString::fromStdString(row));
        FUi->ShortcutList->SetRows(list);
    }
    // The table changed. A tray host that draws the menu from D-Bus builds it
    // before it asks Qt to fill it in, and does not resize it for items that
    // arrive while it is open: keep the folder items current all along.
    // Qt's own menu is filled in as it opens.
    if (TrayMenuFormOf(*FTrayMenu) == TrayMenuForm::DBusMenu)
        TrayMenuAboutToShow();
}

void MainWindow::SetStatusText(const std::string& text)
{
    if (!FUi)
        return;
    FUi->StatusLabel->setText(QString::fromStdString(text));
    // Empty, it would be a label without a name on the accessibility bus.
    FUi->StatusLabel->setHidden(text.empty());
}

void MainWindow::SetEditDeleteEnabled(bool enabled)
{
    if (!FUi)
        return;
    FUi->DeleteButton->setEnabled(enabled);
    FUi->EditButton->setEnabled(enabled);
}

// ---- tray ------------------------------------------------------------------------

void MainWindow::ShowFromTray()
{
    FController.ShowFromTray();
}

void MainWindow::BringLastActiveForward()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void MainWindow::TrayMenuAboutToShow()
{
    std::vector<TrayMenuItem> folders = FController.TrayMenuAboutToShow();
    std::erase_if(folders, [](const TrayMenuItem& item) { return !item.IsChanging(); });
    RebuildTrayFolderItems(*FTrayMenu, FixedItemsSeparator, folders,
                           [this](unsigned id) { FController.TrayItemChosen(id); });
}

// ---- events ----------------------------------------------------------------------

void MainWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    FIcon.paint(&painter, QRect(3, height() - 34, 32, 32));
}

void MainWindow::showEvent(QShowEvent* event)
{
    if (!FPlaced) {
        FPlaced = true;
        // Again: the screen may have changed since start (a panel that came later).
        CentreOnScreen();
    }
    QWidget::showEvent(event);
}

void MainWindow::CentreOnScreen()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The client area, as the window's frame is not known yet.
        QRect placed(QPoint(0, 0), size());
        placed.moveCenter(screen->availableGeometry().center());
        setGeometry(placed);
    }
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window manager gives a window just shown the focus once it is
    // mapped, after the dialog was raised (when the window came from the
    // wait for a tray, or the tray icon); and a click on the blocked window
    // focuses it too.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        BringLastActiveForward();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A close request from the window manager takes the same path as Exit,
    // without its question; a failed save keeps Vantroo running.
    if (FController.CloseMainWindow())
        event->accept();
    else
        event->ignore();
}

}  // namespace vantroo
