#include "ui/qt/TrayIcon.h"

#include <utility>

#include <QAccessible>
#include <QAccessibleObject>
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

namespace vantroo {

namespace {

QString WidgetLiteral(const std::string& text)
{
    QString literal = QString::fromStdString(text);
    literal.replace(QLatin1Char('&'), QLatin1String("&&"));
    // A tab would start the key column early; a folder name may hold one.
    literal.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return literal;
}

// The D-Bus menu marks an access key with "_" and writes a literal one as
// "__"; Qt passes "_" through unchanged.
QString DBusMenuLiteral(const std::string& text)
{
    QString literal = QString::fromStdString(text);
    literal.replace(QLatin1Char('_'), QLatin1String("__"));
    literal.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return literal;
}

QString FolderItemText(const TrayMenuItem& item, QString (*literal)(const std::string&))
{
    QString text = literal(item.Caption);
    if (!item.KeyText.empty())
        text += QLatin1Char('\t') + literal(item.KeyText);
    return text;
}

unsigned IdOf(const QAction* action)
{
    return action->data().toUInt();
}

QPointer<QMenu>& PublishedTrayMenu()
{
    static QPointer<QMenu> menu;
    return menu;
}

// The application's object on the accessibility bus: its windows as Qt
// lists them, then the tray menu while it is open.
class ApplicationWithTrayMenu : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + (OpenMenu() ? 1 : 0); }

    QAccessibleInterface* child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        return index == windows ? OpenMenu() : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const QAccessibleInterface* menu = OpenMenu();
        if (menu && child == menu)
            return QAccessibleApplication::childCount();
        return QAccessibleApplication::indexOfChild(child);
    }

    QAccessibleInterface* focusChild() const override
    {
        if (QAccessibleInterface* menu = OpenMenu())
            return menu;
        return QAccessibleApplication::focusChild();
    }

private:
    static QAccessibleInterface* OpenMenu()
    {
        QMenu* menu = PublishedTrayMenu();
        return menu && menu->isVisible() ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    }
};

QAccessibleInterface* ApplicationInterface(const QString&, QObject* object)
{
    return object && object == qApp ? new ApplicationWithTrayMenu : nullptr;
}

}  // namespace

void PublishTrayMenuOnAccessibilityBus(QMenu& menu)
{
    PublishedTrayMenu() = &menu;
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QAccessible::installFactory(ApplicationInterface);
    // The bus may have asked for the application's object already: the one
    // Qt made then goes, and the next question gets the one above.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(qApp);
    if (existing && !dynamic_cast<ApplicationWithTrayMenu*>(existing)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
        QAccessible::queryAccessibleInterface(qApp);
    }
}

TrayMenuForm TrayMenuFormOf(QMenu& menu)
{
    // QPlatformMenu is a QObject and nothing else; its header is private to Qt.
    const auto* platform = reinterpret_cast<const QObject*>(menu.platformMenu());
    return platform && platform->inherits("QDBusPlatformMenu") ? TrayMenuForm::DBusMenu : TrayMenuForm::Widget;
}

QString TrayFolderItemText(const TrayMenuItem& item, TrayMenuForm form)
{
    if (form == TrayMenuForm::Widget)
        return FolderItemText(item, WidgetLiteral);
    QString text = FolderItemText(item, DBusMenuLiteral);
    // Qt turns the first "&" of an exported label into the access-key marker
    // "_"; an "&" put before the path's own takes that turn, so they all stay
    // literal. Put on an underscore of the path ("&_" becomes "__") it makes
    // no access key at all; else it goes in front and makes the first
    // character the access key (a GTK host then shows a later "__" wrongly).
    const qsizetype ampersand = text.indexOf(QLatin1Char('&'));
    if (ampersand < 0)
        return text;
    const qsizetype underscore = text.indexOf(QLatin1String("__"));
    if (underscore >= 0 && underscore < ampersand)
        text[underscore] = QLatin1Char('&');
    else
        text.prepend(QLatin1Char('&'));
    return text;
}

void RebuildTrayFolderItems(QMenu& menu, QAction* topOfMenu, const std::vector<TrayMenuItem>& folders,
                            const std::function<void(unsigned id)>& choose)
{
    const TrayMenuForm form = TrayMenuFormOf(menu);
    QList<QAction*> current = menu.actions();
    current = current.mid(0, current.indexOf(topOfMenu));

    bool same = current.size() == qsizetype(folders.size());
    for (qsizetype i = 0; same && i < current.size(); ++i)
        same = current[i]->text() == TrayFolderItemText(folders[std::size_t(i)], form) &&
               IdOf(current[i]) == folders[std::size_t(i)].Id;
    if (!same) {
        for (QAction* old : current) {
            menu.removeAction(old);
            delete old;
        }
        for (const TrayMenuItem& item : folders) {
            auto* action = new QAction(TrayFolderItemText(item, form), &menu);
            const unsigned id = item.Id;
            action->setData(id);
            // Queued: a missing folder's message must not run inside the
            // menu's (or the tray host's D-Bus call's) own handling.
            QObject::connect(action, &QAction::triggered, &menu, [choose, id] { choose(id); },
                             Qt::QueuedConnection);
            menu.insertAction(topOfMenu, action);
        }
    }
    topOfMenu->setVisible(!folders.empty());
}

namespace {

// A watcher owns its name a moment before it answers on its path, and Qt
// does not try again when its registration fails: ask until it answers.
void ShowAgainOnceWatcherAnswers(QSystemTrayIcon& icon, int triesLeft)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("ProtocolVersion");
    auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask), &icon);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, &icon, [&icon, pending, triesLeft] {
        pending->deleteLater();
        if (!icon.isVisible())
            return;
        // An answer that knows the object, even a refusal, means it is there.
        const QDBusError::ErrorType error = pending->error().type();
        if (pending->isError() && error != QDBusError::InvalidArgs && error != QDBusError::UnknownProperty) {
            if (triesLeft > 0)
                QTimer::singleShot(100, &icon, [&icon, triesLeft] { ShowAgainOnceWatcherAnswers(icon, triesLeft - 1); });
            return;
        }
        // Shown again, Qt registers the item (and its menu) with the new watcher.
        icon.hide();
        icon.show();
    });
}

}  // namespace

void KeepTrayIconRegistered(QSystemTrayIcon& icon)
{
    auto* watcher = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                            QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForRegistration, &icon);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, &icon, [&icon] {
        if (icon.isVisible() && icon.contextMenu() &&
            TrayMenuFormOf(*icon.contextMenu()) == TrayMenuForm::DBusMenu)
            ShowAgainOnceWatcherAnswers(icon, 50);
    });
}

}  // namespace vantroo
