#include "platform/wayland/KdeShortcutService.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QKeySequence>

#include <memory>

namespace vantroo {

namespace {

const QString kService = QStringLiteral("org.kde.kglobalaccel");

}  // namespace

KdeShortcutService::KdeShortcutService(QDBusConnection bus) : FBus(std::move(bus)) {}

void KdeShortcutService::AskHeld(const QStringList& components, const QStringList& ids, int timeoutMs,
                                 QObject* context, Answer answer)
{
    struct Asked {
        // [id][component index] -> keys; missing while unanswered
        std::map<QString, std::map<int, QList<int>>> Keys;
        int Left = 0;
        Answer Done;
    };
    auto asked = std::make_shared<Asked>();
    asked->Done = std::move(answer);
    asked->Left = int(ids.size() * components.size());
    const auto finish = [asked, components, ids] {
        std::map<QString, QString> held;
        for (const QString& id : ids) {
            for (int c = 0; c < components.size(); ++c) {
                const QList<int>& keys = asked->Keys[id][c];
                if (keys.isEmpty())
                    continue;  // this component does not know it
                QString text;
                for (int key : keys) {
                    if (key != 0) {
                        text = QKeySequence(key).toString(QKeySequence::PortableText);
                        break;
                    }
                }
                held[id] = text;
                break;
            }
        }
        asked->Done(held);
    };
    if (asked->Left == 0) {
        finish();
        return;
    }
    for (const QString& id : ids) {
        for (int c = 0; c < components.size(); ++c) {
            QDBusMessage ask = QDBusMessage::createMethodCall(kService, QStringLiteral("/kglobalaccel"),
                                                              QStringLiteral("org.kde.KGlobalAccel"),
                                                              QStringLiteral("shortcut"));
            // Read only: [component, action, component's name, action's name].
            ask << QStringList{components[c], id, components[c], QString()};
            ask.setAutoStartService(false);
            auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(ask, timeoutMs), context);
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [asked, id, c, watcher, finish] {
                watcher->deleteLater();
                const QDBusPendingReply<QList<int>> reply = *watcher;
                asked->Keys[id][c] = reply.isError() ? QList<int>() : reply.value();
                if (--asked->Left == 0)
                    finish();
            });
        }
    }
}

}  // namespace vantroo
