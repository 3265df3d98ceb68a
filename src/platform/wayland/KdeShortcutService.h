#pragma once
// What KDE's shortcut service (kglobalaccel, inside KWin on Wayland) says it
// holds: the portal reports the trigger it asked for, even where the service
// gave the key to another program or dropped it when another session of the
// same application bound its own set.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace vantroo {

class KdeShortcutService {
public:
    explicit KdeShortcutService(QDBusConnection bus);

    // The keys the service holds for each of ids, under the first of
    // components that knows the id: its text ("Ctrl+Alt+K"), "" when it holds
    // none. Ids no component knows are left out. answer runs in context's
    // thread once every reply is in. Never starts the service.
    using Answer = std::function<void(const std::map<QString, QString>& held)>;
    void AskHeld(const QStringList& components, const QStringList& ids, int timeoutMs, QObject* context,
                 Answer answer);

private:
    QDBusConnection FBus;
};

}  // namespace vantroo
