#pragma once
// A global-shortcuts back end of the tests' own, behind the real
// xdg-desktop-portal front end, for the answers a real desktop will not give
// on demand: cancelled, failed, none at all, another trigger than asked.
//
// PortalStack starts a private bus, puts the stand-in on it and starts the
// front end, which finds the stand-in through a .portal file of its own.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace vantroo::testing {

struct StandInShortcut {
    QString Id;
    QVariantMap Properties;
};
using StandInShortcuts = QList<StandInShortcut>;

inline QDBusArgument& operator<<(QDBusArgument& argument, const StandInShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.Id << shortcut.Properties;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, StandInShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.Id >> shortcut.Properties;
    argument.endStructure();
    return argument;
}

}  // namespace vantroo::testing

Q_DECLARE_METATYPE(vantroo::testing::StandInShortcut)

namespace vantroo::testing {

inline constexpr const char* kStandInName = "org.freedesktop.impl.portal.desktop.vantrootest";

class PortalStandIn : public QDBusVirtualObject {
public:
    // How the stand-in answers a bind, by the preferred trigger of a shortcut in it.
    struct Answer {
        uint Code = 0;          // 0 success, 1 cancelled, 2 other
        QString Trigger = "=";  // "=" the preferred trigger, "" none, else this text
        bool Silent = false;    // never answers
        bool Listed = false;    // with another code than 0, the list comes all the same (GNOME 48)
        bool Error = false;     // the back end fails the call (the front end then answers 2)
    };
    // true: binds while the session is made and lists the shortcuts in that
    // answer (as Plasma 5.27 does); false: binds in BindShortcuts only.
    bool BindOnCreate = false;
    // true: a bind naming an id the desktop has not stored asks the user
    // first, and the stored set is the one bound last (as GNOME 48 does).
    bool AsksForNewIds = false;
    std::map<QString, Answer> Answers;  // by preferred trigger; default: bind as asked

    int CreateSessions = 0;
    int BindCalls = 0;
    int Dialogs = 0;                             // approvals asked of the user
    std::set<QString> Stored;                    // ids stored for the application
    std::vector<QString> Closed;                 // session paths
    std::map<QString, QStringList> Sessions;     // open session path -> the ids bound in it
    QString LastSession;                         // the session made last
    std::size_t MostSessionsOpen = 0;            // at once, counting each new one
    std::vector<QDBusMessage> Unanswered;        // calls left without an answer (a dialog left open)

    explicit PortalStandIn(QDBusConnection bus) : FBus(std::move(bus)) {}

    // The user answers, at last, every dialog left open (the answers as they
    // would have been, less the silence).
    void AnswerUnanswered()
    {
        for (const QDBusMessage& message : std::exchange(Unanswered, {}))
            Handle(message, true);
    }

    QString introspect(const QString&) const override
    {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.impl.portal.GlobalShortcuts\">"
            "<method name=\"CreateSession\"><arg type=\"o\" direction=\"in\"/><arg type=\"o\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"u\" direction=\"out\"/><arg type=\"a{sv}\" direction=\"out\"/></method>"
            "<method name=\"BindShortcuts\"><arg type=\"o\" direction=\"in\"/><arg type=\"o\" direction=\"in\"/>"
            "<arg type=\"a(sa{sv})\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/>"
            "<arg type=\"a{sv}\" direction=\"out\"/></method>"
            "<property name=\"version\" type=\"u\" access=\"read\"/></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        // Handled on the test's own thread, like everything else it looks at.
        message.setDelayedReply(true);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this, message] { Handle(message); },
                                  Qt::QueuedConnection);
        return true;
    }

    // Sends a press as the desktop would: Activated then Deactivated.
    void Press(const QString& sessionPath, const QString& id, bool release = true, const QVariantMap& options = {})
    {
        Emit("Activated", sessionPath, id, options);
        if (release)
            Emit("Deactivated", sessionPath, id);
    }
    void Emit(const char* signal, const QString& sessionPath, const QString& id, const QVariantMap& options = {})
    {
        QDBusMessage message = QDBusMessage::createSignal(
            "/org/freedesktop/portal/desktop", "org.freedesktop.impl.portal.GlobalShortcuts", signal);
        message << QVariant::fromValue(QDBusObjectPath(sessionPath)) << id << qulonglong(0) << options;
        FBus.send(message);
    }

private:
    static StandInShortcuts ShortcutsOf(const QVariant& value)
    {
        if (!value.canConvert<QDBusArgument>())
            return {};
        return qdbus_cast<StandInShortcuts>(value.value<QDBusArgument>());
    }

    // The answer's list: each shortcut with the trigger the stand-in gives
    // it; *answer is the strongest answer among them.
    StandInShortcuts Bound(const StandInShortcuts& asked, Answer* answer)
    {
        StandInShortcuts bound;
        for (const StandInShortcut& shortcut : asked) {
            const QString preferred = shortcut.Properties.value("preferred_trigger").toString();
            const Answer own = Answers.count(preferred) ? Answers.at(preferred) : Answer{};
            answer->Code = std::max(answer->Code, own.Code);
            answer->Silent = answer->Silent || own.Silent;
            answer->Listed = answer->Listed || own.Listed;
            answer->Error = answer->Error || own.Error;
            QString trigger = own.Trigger == "=" ? preferred : own.Trigger;
            // Shown as desktops show it: "CTRL+ALT+k" -> "Ctrl+Alt+K".
            if (own.Trigger == "=") {
                trigger.replace("CTRL", "Ctrl").replace("ALT", "Alt").replace("SHIFT", "Shift");
                const int last = trigger.lastIndexOf('+') + 1;
                trigger = trigger.left(last) + trigger.mid(last).toUpper();
            }
            bound.append({shortcut.Id,
                          {{"description", shortcut.Properties.value("description")},
                           {"trigger_description", trigger}}});
        }
        return bound;
    }

    void Keep(const QString& session, const StandInShortcuts& bound)
    {
        QStringList ids;
        for (const StandInShortcut& shortcut : bound) {
            if (!shortcut.Properties.value("trigger_description").toString().isEmpty())
                ids << shortcut.Id;
        }
        Sessions[session] = ids;
        Stored = std::set<QString>(ids.begin(), ids.end());
    }

    void Reply(const QDBusMessage& message, uint code, const std::optional<StandInShortcuts>& shortcuts)
    {
        QVariantMap results;
        if (shortcuts)
            results["shortcuts"] = QVariant::fromValue(*shortcuts);
        FBus.send(message.createReply(QVariantList{code, results}));
    }

    void Handle(const QDBusMessage& message, bool late = false)
    {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (message.interface() == "org.freedesktop.DBus.Properties") {
            FBus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return;
        }
        if (member == "Close") {
            Closed.push_back(message.path());
            Sessions.erase(message.path());
            FBus.send(message.createReply());
            return;
        }
        if (member == "CreateSession") {
            const QString session = args[1].value<QDBusObjectPath>().path();
            if (!late) {
                ++CreateSessions;
                LastSession = session;
                Sessions[session] = {};
                MostSessionsOpen = std::max(MostSessionsOpen, Sessions.size());
            }
            const QVariantMap options = qdbus_cast<QVariantMap>(args[3]);
            if (!BindOnCreate) {
                // The 1.16 front end copies the list without looking.
                Reply(message, 0, StandInShortcuts{});
                return;
            }
            Answer answer;
            const StandInShortcuts bound = Bound(ShortcutsOf(options.value("shortcuts")), &answer);
            if (answer.Silent && !late) {
                Unanswered.push_back(message);
                return;
            }
            if (answer.Code == 0)
                Keep(session, bound);
            Reply(message, answer.Code, bound);
            return;
        }
        if (member == "BindShortcuts") {
            const QString session = args[1].value<QDBusObjectPath>().path();
            const StandInShortcuts asked = ShortcutsOf(args[2]);
            Answer answer;
            const StandInShortcuts bound = Bound(asked, &answer);
            if (!late) {
                ++BindCalls;
                if (AsksForNewIds && std::any_of(asked.begin(), asked.end(),
                                                 [&](const StandInShortcut& s) { return !Stored.count(s.Id); }))
                    ++Dialogs;
            }
            if (answer.Silent && !late) {
                Unanswered.push_back(message);
                return;
            }
            if (answer.Error) {
                FBus.send(message.createErrorReply(QDBusError::UnknownMethod, "no such method"));
                return;
            }
            const bool listed = answer.Code == 0 || answer.Listed;
            if (listed)
                Keep(session, bound);
            Reply(message, answer.Code, listed ? std::optional<StandInShortcuts>(bound) : std::nullopt);
            return;
        }
        FBus.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    }

    QDBusConnection FBus;
};

// A private session bus with the stand-in and the real front end on it.
class PortalStack {
public:
    PortalStack()
    {
        qDBusRegisterMetaType<StandInShortcut>();
        qDBusRegisterMetaType<StandInShortcuts>();
        QDir(FDir.path()).mkpath("portals");
        QFile portal(FDir.filePath("portals/vantrootest.portal"));
        if (!portal.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << portal.fileName().toStdString();
        portal.write("[portal]\nDBusName=org.freedesktop.impl.portal.desktop.vantrootest\n"
                     "Interfaces=org.freedesktop.impl.portal.GlobalShortcuts\nUseIn=VantrooTest\n");
        portal.close();
        QDir(FDir.path()).mkpath("runtime");
        QFile::setPermissions(FDir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        FEnvironment = QProcessEnvironment::systemEnvironment();
        FEnvironment.insert("XDG_DESKTOP_PORTAL_DIR", FDir.filePath("portals"));
        FEnvironment.insert("XDG_CURRENT_DESKTOP", "VantrooTest");
        FEnvironment.insert("XDG_RUNTIME_DIR", FDir.filePath("runtime"));
        FEnvironment.insert("HOME", FDir.path());
        FEnvironment.insert("XDG_CONFIG_HOME", FDir.filePath("config"));
        FEnvironment.insert("XDG_DATA_HOME", FDir.filePath("data"));
        FEnvironment.insert("GIO_USE_VFS", "local");

        // A bus that starts no services: nothing but what the test starts
        // runs on it, and nothing outlives it.
        QFile config(FDir.filePath("bus.conf"));
        if (!config.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << config.fileName().toStdString();
        QDir(FDir.path()).mkpath("services");
        config.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                     "<servicedir>" + FDir.filePath("services").toUtf8() + "</servicedir>"
                     "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                     "<allow own=\"*\"/></policy></busconfig>");
        config.close();
        FBusDaemon.setProcessEnvironment(FEnvironment);
        FBusDaemon.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        FBusDaemon.waitForReadyRead(5000);
        Address = QString::fromUtf8(FBusDaemon.readLine()).trimmed();
        FEnvironment.insert("DBUS_SESSION_BUS_ADDRESS", Address);

        StandInBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(Address, "standin"));
        StandIn = std::make_unique<PortalStandIn>(*StandInBus);
        StandInBus->registerVirtualObject("/org/freedesktop/portal/desktop", StandIn.get(),
                                          QDBusConnection::SubPath);
        StandInBus->registerService(kStandInName);
        ClientBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(Address, "client"));
        StartFrontEnd();
    }

    ~PortalStack()
    {
        StopFrontEnd();
        QDBusConnection::disconnectFromBus("client");
        QDBusConnection::disconnectFromBus("standin");
        FBusDaemon.kill();
        FBusDaemon.waitForFinished(2000);
    }

    bool StartFrontEnd()
    {
        FFrontEnd = std::make_unique<QProcess>();
        FFrontEnd->setProcessEnvironment(FEnvironment);
        FFrontEnd->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FFrontEnd->start("/usr/libexec/xdg-desktop-portal", {"--replace"});
        return WaitUntil([this] { return HasOwner("org.freedesktop.portal.Desktop"); }, 30000);
    }

    void StopFrontEnd()
    {
        if (!FFrontEnd)
            return;
        FFrontEnd->kill();
        FFrontEnd->waitForFinished(5000);
        FFrontEnd.reset();
        WaitUntil([this] { return !HasOwner("org.freedesktop.portal.Desktop"); }, 30000);
    }

    // From now on a call to the front end's name while nobody owns it waits
    // for an owner, as where the bus starts the portal on demand (the
    // program it starts claims nothing: whoever claims the name next gets
    // the calls).
    void MakeFrontEndActivatable()
    {
        QFile service(FDir.filePath("services/org.freedesktop.portal.Desktop.service"));
        service.open(QIODevice::WriteOnly);
        service.write("[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=/bin/sleep 20\n");
    }

    bool HasOwner(const QString& name)
    {
        return ClientBus->interface()->isServiceRegistered(name).value();
    }

    // Runs the event loop until done() or the time is up.
    static bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return true;
    }

    QString Address;
    std::unique_ptr<QDBusConnection> StandInBus;
    std::unique_ptr<QDBusConnection> ClientBus;
    std::unique_ptr<PortalStandIn> StandIn;

private:
    QTemporaryDir FDir;
    QProcessEnvironment FEnvironment;
    QProcess FBusDaemon;
    std::unique_ptr<QProcess> FFrontEnd;
};

}  // namespace vantroo::testing
