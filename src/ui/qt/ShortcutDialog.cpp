#include "ui/qt/ShortcutDialog.h"

#include <algorithm>

#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QScreen>

#include "core/Texts.h"
#include "ui/qt/HotKeyField.h"
#include "ui_ShortcutDialog.h"

namespace vantroo {

namespace {

QString ChooseFolderWithFileDialog(QWidget* owner, const QString& title)
{
    return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
}

// Labels are laid out for a narrower font; they grow to their text rather
// than cut it.
void FitLabel(QLabel* label)
{
    const QSize hint = label->sizeHint();
    label->resize(std::max(label->width(), hint.width()), std::max(label->height(), hint.height()));
}

}  // namespace

ShortcutDialog::ShortcutDialog(QWidget* mainWindow, const IKeyLabels* labels)
    : QDialog(mainWindow)
    , FUi(std::make_unique<Ui::ShortcutDialog>())
    , FMainWindow(mainWindow)
    , FChooseFolder(ChooseFolderWithFileDialog)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    FUi->setupUi(this);
    SetUpTexts();
    FitLabel(FUi->FolderLabel);
    FitLabel(FUi->KeyLabel);
    FUi->KeyField->SetKeyLabels(labels);

    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(402, 103);
    // Modal to the main window only: the tray icon must still answer while
    // the dialog is open (a click brings the dialog forward).
    setWindowModality(Qt::WindowModal);

    connect(FUi->OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FUi->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FUi->BrowseButton, &QPushButton::clicked, this, &ShortcutDialog::ChooseFolder);
    // Its label has its text now.
    FUi->KeyField->UpdateAccessibleName();
}

ShortcutDialog::~ShortcutDialog() = default;

void ShortcutDialog::SetUpTexts()
{
    setWindowTitle(QString::fromUtf8(kShortcutDialogCaption));
    const std::pair<QWidget*, const char*> captions[] = {
        {FUi->FolderLabel, kFolderLabelCaption},
        {FUi->KeyLabel, kKeyLabelCaption},
        {FUi->BrowseButton, kBrowseButtonCaption},
        {FUi->OkButton, kOkButtonCaption},
        {FUi->CancelButton, kCancelButtonCaption},
    };
    for (const auto& [widget, caption] : captions) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(QString::fromUtf8(caption));
        else
            static_cast<QAbstractButton*>(widget)->setText(QString::fromUtf8(caption));
    }
    FUi->FolderEdit->setToolTip(QString::fromUtf8(kFolderEditTip));
    FUi->BrowseButton->setToolTip(QString::fromUtf8(kBrowseButtonTip));
    FUi->KeyField->setToolTip(QString::fromUtf8(kKeyFieldTip));
    FUi->BrowseButton->setAccessibleName(QString::fromUtf8(kBrowseButtonName));
}

void ShortcutDialog::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void ShortcutDialog::SetFolder(const std::string& folder)
{
    FUi->FolderEdit->setText(QString::fromStdString(folder));
}

std::string ShortcutDialog::Folder() const
{
    return FUi->FolderEdit->text().toStdString();
}

void ShortcutDialog::SetKey(ShortcutCode key)
{
    FUi->KeyField->SetKey(key);
}

ShortcutCode ShortcutDialog::Key() const
{
    return FUi->KeyField->Key();
}

void ShortcutDialog::SetInitialFocus(Focus focus)
{
    FInitialFocus = focus;
}

bool ShortcutDialog::Execute()
{
    if (isVisible())
        return false;
    if (!FPlaced) {
        PlaceOverMainWindow();
        FPlaced = true;
    }
    if (FInitialFocus == Focus::Key) {
        FUi->KeyField->setFocus(Qt::OtherFocusReason);
    } else {
        FUi->FolderEdit->setFocus(Qt::OtherFocusReason);
        FUi->FolderEdit->selectAll();
    }
    return exec() == QDialog::Accepted;
}

void ShortcutDialog::ChooseFolder()
{
    const QString folder = FChooseFolder(this, QString::fromUtf8(kBrowseTitle));
    if (folder.isEmpty())
        return;
    FUi->FolderEdit->setText(QDir::toNativeSeparators(folder));
}

HotKeyField* ShortcutDialog::KeyField() const
{
    return FUi->KeyField;
}

void ShortcutDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // There is no cancel button: Escape closes nothing.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // There is no default button either; a focused push button is still
        // pressed with Enter.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void ShortcutDialog::PlaceOverMainWindow()
{
    // A main window that was never shown still has a rectangle to centre on.
    QScreen* screen = FMainWindow ? FMainWindow->screen() : QGuiApplication::primaryScreen();
    if (FMainWindow) {
        if (QScreen* under = QGuiApplication::screenAt(FMainWindow->frameGeometry().center()))
            screen = under;
    }
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect over = FMainWindow ? FMainWindow->frameGeometry() : available;
    const QSize size = frameGeometry().size();
    QPoint topLeft(over.x() + (over.width() - size.width()) / 2,
                   over.y() + (over.height() - size.height()) / 2);
    // Keep the dialog reachable even when the main window lies off screen.
    topLeft.setX(std::max(available.left(), std::min(topLeft.x(), available.right() + 1 - size.width())));
    topLeft.setY(std::max(available.top(), std::min(topLeft.y(), available.bottom() + 1 - size.height())));
    move(topLeft);
}

}  // namespace vantroo

namespace vantroo {

bool ShortcutDialog::RecordsKey() const
{
    return isVisible() && KeyField()->hasFocus();
}

}  // namespace vantroo
