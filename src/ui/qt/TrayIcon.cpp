#include "ui/qt/TrayIcon.h"

#include <QAction>
#include <QMenu>

namespace vantroo {

namespace {

QString MenuLiteral(const std::string& text)
{
    QString literal = QString::fromStdString(text);
    literal.replace(QLatin1Char('&'), QLatin1String("&&"));
    // A tab would start the key column early; a folder name may hold one.
    literal.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return literal;
}

}  // namespace

QString TrayFolderItemText(const TrayFolderItem& item)
{
    QString text = MenuLiteral(item.Caption);
    if (!item.KeyText.empty())
        text += QLatin1Char('\t') + MenuLiteral(item.KeyText);
    return text;
}

void RebuildTrayFolderItems(QMenu& menu, QAction* topOfMenu, const std::vector<TrayFolderItem>& items,
                            const std::function<void(const std::string&)>& open)
{
    while (!menu.actions().isEmpty() && menu.actions().first() != topOfMenu) {
        QAction* old = menu.actions().first();
        menu.removeAction(old);
        delete old;
    }
    for (const TrayFolderItem& item : items) {
        auto* action = new QAction(TrayFolderItemText(item), &menu);
        // The path travels as its own bytes: the text above is for display.
        const std::string path = item.Caption;
        QObject::connect(action, &QAction::triggered, &menu, [open, path] { open(path); });
        menu.insertAction(topOfMenu, action);
    }
    topOfMenu->setVisible(!items.empty());
}

}  // namespace vantroo
