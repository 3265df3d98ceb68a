#include "ui/qt/QtMessageUi.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

#include "core/MainController.h"

namespace vantroo {

namespace {

// Message boxes size themselves to their text only; a short text would
// leave the window manager too little room for the caption.
void WidenForCaption(QMessageBox& box)
{
    QFont bold = box.font();
    bold.setBold(true);
    // Room for the frame's icon and buttons beside the caption.
    constexpr int kFrameExtras = 120;
    const int wanted = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kFrameExtras;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// Ctrl+C copies the box as Windows' message boxes do: caption, text and
// buttons between rules, so a message (a file named in it) can be pasted.
class CopyableMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!event->matches(QKeySequence::Copy)) {
            QMessageBox::keyPressEvent(event);
            return;
        }
        const QString rule = QStringLiteral("---------------------------\n");
        QString buttonTexts;
        for (QAbstractButton* button : buttons())
            buttonTexts += button->text().remove(QLatin1Char('&')) + QStringLiteral("   ");
        QGuiApplication::clipboard()->setText(rule + windowTitle() + QLatin1Char('\n') + rule + text() +
                                              QLatin1Char('\n') + rule + buttonTexts + QLatin1Char('\n') + rule);
    }
};

// A box with one OK button that Enter and Esc both press. Without a parent
// Qt centres it on the screen.
void ShowOkBox(QMessageBox::Icon icon, const QString& text, Qt::WindowFlags extraFlags = {})
{
    CopyableMessageBox box(icon, QString::fromUtf8(kApplicationTitle), text, QMessageBox::Ok);
    if (extraFlags)
        box.setWindowFlags(box.windowFlags() | extraFlags);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    WidenForCaption(box);
    box.exec();
}

}  // namespace

void QtMessageUi::ShowMessage(const std::string& text)
{
    ShowOkBox(QMessageBox::NoIcon, QString::fromStdString(text));
}

bool QtMessageUi::AskYesNo(const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    WidenForCaption(box);
    return box.exec() == QMessageBox::Yes;
}

void QtMessageUi::ShowError(const std::string& message)
{
    ShowOkBox(QMessageBox::Critical, QString::fromStdString(ErrorReportText(message)));
}

void ShowAlreadyActiveBox()
{
    ShowOkBox(QMessageBox::NoIcon, QString::fromUtf8(kAlreadyActive), Qt::WindowStaysOnTopHint);
}

}  // namespace vantroo
