// Newer portal front ends: the host application registry, called before
// any other portal call and again when the portal comes back; bindings the
// desktop refuses then are told together. No front end here has the
// registry, so a stand-in plays the front end itself.

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <mutex>
#include <set>

#include "PortalStandIn.h"
#include "platform/wayland/PortalHotKeyRegistrar.h"
#include "platform/wayland/PortalTrigger.h"

namespace vantroo {
namespace {

using testing::PortalStack;
using testing::StandInShortcut;
using testing::StandInShortcuts;

const QString kFrontEndName = "org.freedesktop.portal.Desktop";
const QString kRegistry = "org.freedesktop.host.portal.Registry";
constexpr HotKeyCombination kCtrlAltK{kModControl | kModAlt, 0x4B};
constexpr HotKeyCombination kCtrlAltJ{kModControl | kModAlt, 0x4A};
constexpr HotKeyCombination kCtrlAltL{kModControl | kModAlt, 0x4C};

// Answers as a front end that binds while the session is made, records the
// calls in order, and has the registry or not.
class FrontEndStandIn : public QDBusVirtualObject {
public:
    FrontEndStandIn(QDBusConnection bus, bool registry) : FBus(std::move(bus)), FRegistry(registry) {}

    QString introspect(const QString&) const override { return {}; }

    // Runs on QtDBus's own thread: the registrar's first calls block the
    // test's thread.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QList<QVariant> args = message.arguments();
        const QString call = message.interface() + "." + message.member();
        std::lock_guard<std::mutex> lock(FMutex);
        if (message.member() != "Close")
            FCalls.push_back(message.interface() == kRegistry ? call + "(" + args.value(0).toString() + ")" : call);
        if (message.interface() == kRegistry) {
            FBus.send(FRegistry ? message.createReply()
                                : message.createErrorReply(QDBusError::UnknownInterface, "No such interface"));
        } else if (message.interface() == "org.freedesktop.DBus.Properties") {
            FBus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
        } else if (message.member() == "CreateSession" || message.member() == "ListShortcuts" ||
                   message.member() == "BindShortcuts") {
            // Answers at once on the request's path, binding what it is given
            // (while the session is made, as Plasma 5.27 does, or later).
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(args.size() - 1));
            const QString sender = message.service().mid(1).replace('.', '_');
            const QString request = "/org/freedesktop/portal/desktop/request/" + sender + "/" +
                                    options.value("handle_token").toString();
            QVariant asked = message.member() == "BindShortcuts" ? args.value(1) : options.value("shortcuts");
            StandInShortcuts bound;
            if (asked.canConvert<QDBusArgument>()) {
                for (const StandInShortcut& shortcut : qdbus_cast<StandInShortcuts>(asked.value<QDBusArgument>())) {
                    const QString preferred = shortcut.Properties.value("preferred_trigger").toString();
                    bound.append({shortcut.Id, {{"trigger_description", FRefused.count(preferred) ? "" : preferred}}});
                }
            }
            FBus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            QVariantMap results{{"shortcuts", QVariant::fromValue(bound)}};
            if (message.member() == "CreateSession")
                results["session_handle"] = "/org/freedesktop/portal/desktop/session/" + sender + "/" +
                                            options.value("session_handle_token").toString();
            QDBusMessage response =
                QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
            response << uint(0) << results;
            FBus.send(response);
        } else {
            FBus.send(message.createReply());
        }
        return true;
    }

    std::vector<QString> TakeCalls()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return std::exchange(FCalls, {});
    }
    void Refuse(HotKeyCombination combination)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FRefused.insert(QString::fromStdString(XdgTriggerOf(combination)));
    }

private:
    QDBusConnection FBus;
    const bool FRegistry;
    std::mutex FMutex;
    std::vector<QString> FCalls;
    std::set<QString> FRefused;
};

struct PortalRegistry : ::testing::Test {
    PortalStack stack;
    std::unique_ptr<QDBusConnection> frontEndBus;
    std::unique_ptr<FrontEndStandIn> frontEnd;
    QThread frontEndThread;
    int owners[3] = {};

    PortalRegistry()
    {
        // A test before may have ended the application's loop, which stops
        // every nested loop until the main loop runs again.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    void StartFrontEnd(bool registry)
    {
        stack.StopFrontEnd();  // the real one has no registry
        frontEndBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(stack.Address, "frontend"));
        frontEnd = std::make_unique<FrontEndStandIn>(*frontEndBus, registry);
        // Answers on a thread of its own while the test's thread waits in a
        // blocking call; made and unmade there.
        if (!frontEndThread.isRunning())
            frontEndThread.start();
        frontEnd->moveToThread(&frontEndThread);
        QMetaObject::invokeMethod(
            frontEnd.get(),
            [&] {
                frontEndBus->registerVirtualObject("/org/freedesktop/portal/desktop", frontEnd.get(),
                                                   QDBusConnection::SubPath);
            },
            Qt::BlockingQueuedConnection);
        // Vantroo starts where the portal runs already: its connection has
        // heard of the owner before it asks.
        QDBusServiceWatcher watcher(kFrontEndName, *stack.ClientBus, QDBusServiceWatcher::WatchForRegistration);
        bool seen = false;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, [&] { seen = true; });
        ASSERT_TRUE(frontEndBus->registerService(kFrontEndName));
        ASSERT_TRUE(PortalStack::WaitUntil([&] { return seen; }, 30000));
    }
    // The front end goes and comes back, as a restarted portal does.
    void RestartFrontEnd()
    {
        frontEndBus->unregisterService(kFrontEndName);
        ASSERT_TRUE(PortalStack::WaitUntil([&] { return !stack.HasOwner(kFrontEndName); }, 30000));
        ASSERT_TRUE(frontEndBus->registerService(kFrontEndName));
    }
    void StopFrontEnd()
    {
        if (!frontEnd)
            return;
        frontEndBus->unregisterService(kFrontEndName);
        QDBusConnection::disconnectFromBus("frontend");
        FrontEndStandIn* gone = frontEnd.release();
        QMetaObject::invokeMethod(gone, [gone] { delete gone; }, Qt::BlockingQueuedConnection);
        frontEndBus.reset();
    }
    ~PortalRegistry() override
    {
        StopFrontEnd();
        frontEndThread.quit();
        frontEndThread.wait();
    }
};

TEST_F(PortalRegistry, NamesVantrooBeforeAnyPortalCallAndAgainWhenThePortalComesBack)
{
    for (bool registry : {true, false}) {
        SCOPED_TRACE(registry ? "front end with the registry" : "front end without it (1.16)");
        StartFrontEnd(registry);
        PortalHotKeyRegistrar registrar(*stack.ClientBus, nullptr, {5000, 5000}, "com.example.vantroo");
        std::string why;
        ASSERT_TRUE(registrar.Open(&why)) << why;
        ASSERT_TRUE(registrar.Register(&owners[0], kCtrlAltK.Modifiers, kCtrlAltK.Vk, [] {}));
        // Where the front end keeps the registry, a first session is asked
        // what it holds, and the first bind uses it.
        const QString shortcuts = "org.freedesktop.portal.GlobalShortcuts.";
        EXPECT_EQ(frontEnd->TakeCalls(),
                  registry ? (std::vector<QString>{kRegistry + ".Register(com.example.vantroo)",
                                                   "org.freedesktop.DBus.Properties.Get", shortcuts + "CreateSession",
                                                   shortcuts + "ListShortcuts", shortcuts + "BindShortcuts"})
                           : (std::vector<QString>{kRegistry + ".Register(com.example.vantroo)",
                                                   "org.freedesktop.DBus.Properties.Get", shortcuts + "CreateSession"}));

        bool rebound = false;
        registrar.SetRebindHandler([&](const std::vector<HotKeyCombination>&) { rebound = true; });
        RestartFrontEnd();
        ASSERT_TRUE(PortalStack::WaitUntil([&] { return rebound; }, 30000));
        EXPECT_EQ(frontEnd->TakeCalls(), (std::vector<QString>{kRegistry + ".Register(com.example.vantroo)",
                                                               shortcuts + "CreateSession"}));
        registrar.Unregister(&owners[0]);
        StopFrontEnd();
    }
}

TEST_F(PortalRegistry, BindingsRefusedWhenThePortalComesBackAreToldOnceTogether)
{
    StartFrontEnd(true);
    PortalHotKeyRegistrar registrar(*stack.ClientBus, nullptr, {5000, 5000}, "com.example.vantroo");
    std::string why;
    ASSERT_TRUE(registrar.Open(&why)) << why;
    const HotKeyCombination combinations[] = {kCtrlAltK, kCtrlAltJ, kCtrlAltL};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(registrar.Register(&owners[i], combinations[i].Modifiers, combinations[i].Vk, [] {}));
    std::vector<std::vector<HotKeyCombination>> told;
    registrar.SetRebindHandler([&](const std::vector<HotKeyCombination>& refused) { told.push_back(refused); });
    frontEnd->Refuse(kCtrlAltK);
    frontEnd->Refuse(kCtrlAltL);

    RestartFrontEnd();
    ASSERT_TRUE(PortalStack::WaitUntil([&] { return !told.empty(); }, 30000));
    PortalStack::WaitUntil([] { return false; }, 200);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], (std::vector<HotKeyCombination>{kCtrlAltK, kCtrlAltL}));
}

}  // namespace
}  // namespace vantroo
