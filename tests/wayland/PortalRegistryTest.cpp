// Newer portal front ends: the host application registry, called once per
// connection before any other portal call, and again only to a front end
// that came back; every owner is answered anew then. No front end here has
// the registry, so a stand-in plays the front end itself.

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

// Answers as a front end that binds while the session is made (as Plasma
// 5.27 does) or in BindShortcuts, records the calls in order, and has the
// registry or not. A second Register on one connection is refused, as the
// registry does.
class FrontEndStandIn : public QDBusVirtualObject {
public:
    FrontEndStandIn(QDBusConnection bus, bool registry, bool bindOnCreate)
        : FBus(std::move(bus)), FRegistry(registry), FBindOnCreate(bindOnCreate)
    {
    }

    QString introspect(const QString&) const override { return {}; }

    // Runs on a thread of its own, as a separate process would.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QList<QVariant> args = message.arguments();
        const QString call = message.interface() + "." + message.member();
        std::lock_guard<std::mutex> lock(FMutex);
        if (message.member() != "Close")
            FCalls.push_back(message.interface() == kRegistry ? call + "(" + args.value(0).toString() + ")" : call);
        if (message.interface() == kRegistry) {
            const bool again = !FRegistered.insert(message.service()).second;
            FBus.send(!FRegistry ? message.createErrorReply(QDBusError::UnknownInterface, "No such interface")
                      : again    ? message.createErrorReply(QDBusError::AccessDenied, "Connection already associated with an application ID")
                                 : message.createReply());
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
            QVariant asked = message.member() == "BindShortcuts"                    ? args.value(1)
                             : message.member() == "CreateSession" && FBindOnCreate ? options.value("shortcuts")
                                                                                    : QVariant();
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
    // The front end restarted: it knows no connection.
    void Restarted()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FRegistered.clear();
    }
    void Refuse(HotKeyCombination combination)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FRefused.insert(QString::fromStdString(XdgTriggerOf(combination)));
    }

private:
    QDBusConnection FBus;
    const bool FRegistry;
    const bool FBindOnCreate;
    std::mutex FMutex;
    std::set<QString> FRegistered;  // connections named
    std::vector<QString> FCalls;
    std::set<QString> FRefused;
};

struct PortalRegistry : ::testing::Test {
    PortalStack stack;
    std::unique_ptr<QDBusConnection> frontEndBus;
    std::unique_ptr<FrontEndStandIn> frontEnd;
    QThread frontEndThread;
    int owners[3] = {};
    std::map<int, std::vector<BindingAnswer>> answers;

    // seen: wait until the client's connection has heard of the new owner.
    void StartFrontEnd(bool registry, bool bindOnCreate, bool seen = true)
    {
        stack.StopFrontEnd();  // the real one has no registry
        frontEndBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(stack.Address, "frontend"));
        frontEnd = std::make_unique<FrontEndStandIn>(*frontEndBus, registry, bindOnCreate);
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
        if (!seen) {
            ASSERT_TRUE(frontEndBus->registerService(kFrontEndName));
            return;
        }
        QDBusServiceWatcher watcher(kFrontEndName, *stack.ClientBus, QDBusServiceWatcher::WatchForRegistration);
        bool heard = false;
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, [&] { heard = true; });
        ASSERT_TRUE(frontEndBus->registerService(kFrontEndName));
        ASSERT_TRUE(PortalStack::WaitUntil([&] { return heard; }, 30000));
    }
    // The front end goes and comes back, as a restarted portal does.
    void RestartFrontEnd()
    {
        frontEndBus->unregisterService(kFrontEndName);
        ASSERT_TRUE(PortalStack::WaitUntil([&] { return !stack.HasOwner(kFrontEndName); }, 30000));
        frontEnd->Restarted();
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
    std::unique_ptr<PortalHotKeyRegistrar> Make()
    {
        answers.clear();
        auto registrar = std::make_unique<PortalHotKeyRegistrar>(*stack.ClientBus, nullptr, "com.example.vantroo");
        registrar->SetHandlers([](const void*) {}, [this](const void* owner, const BindingAnswer& answer) {
            answers[int(static_cast<const int*>(owner) - owners)].push_back(answer);
        });
        return registrar;
    }
    bool Answered(int owner, std::size_t count)
    {
        return PortalStack::WaitUntil([&] { return answers[owner].size() >= count; }, 30000);
    }
    void Settle() { PortalStack::WaitUntil([] { return false; }, 300); }
};

const QString kShortcuts = "org.freedesktop.portal.GlobalShortcuts.";
const QString kRegister = kRegistry + ".Register(com.example.vantroo)";
const QString kProbe = "org.freedesktop.DBus.Properties.Get";

TEST_F(PortalRegistry, NamesVantrooOnceBeforeAnyPortalCallAndAgainOnlyToAFrontEndThatCameBack)
{
    const struct {
        const char* name;
        bool registry;
        bool bindOnCreate;
        std::vector<QString> calls;
    } cases[] = {
        // A front end with the registry may still turn the application
        // away: its first session is asked what it holds before the bind.
        {"front end with the registry", true, false,
         {kRegister, kProbe, kShortcuts + "CreateSession", kShortcuts + "ListShortcuts", kShortcuts + "BindShortcuts"}},
        {"front end without it (1.16, Plasma 5.27)", false, true, {kRegister, kProbe, kShortcuts + "CreateSession"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartFrontEnd(c.registry, c.bindOnCreate);
        auto registrar = Make();
        registrar->Request({{&owners[0], kCtrlAltK, "/a"}});
        ASSERT_TRUE(Answered(0, 1));
        EXPECT_EQ(answers[0].back(), BindingAnswer::Bound());
        Settle();
        EXPECT_EQ(frontEnd->TakeCalls(), c.calls);

        RestartFrontEnd();
        ASSERT_TRUE(Answered(0, 2));
        EXPECT_EQ(answers[0].back(), BindingAnswer::Bound());
        Settle();
        // Named again: a new front end knows nothing of Vantroo. Its first
        // session needs no listing: the portal has served before.
        const std::vector<QString> again = c.registry
            ? std::vector<QString>{kRegister, kProbe, kShortcuts + "CreateSession", kShortcuts + "BindShortcuts"}
            : std::vector<QString>{kRegister, kProbe, kShortcuts + "CreateSession"};
        EXPECT_EQ(frontEnd->TakeCalls(), again);
        registrar.reset();
        StopFrontEnd();
    }
}

// The bus starts the portal for Vantroo's first call and reports its new
// owner afterwards: that is no return, and Vantroo is not named twice (the
// registry would refuse it, and the portal would not serve).
TEST_F(PortalRegistry, ThePortalTheFirstCallStartedIsNamedToOnce)
{
    stack.StopFrontEnd();
    stack.MakeFrontEndActivatable();
    auto registrar = Make();
    StartFrontEnd(true, false, false);
    registrar->Request({{&owners[0], kCtrlAltK, "/a"}});
    ASSERT_TRUE(Answered(0, 1));
    EXPECT_EQ(answers[0].back(), BindingAnswer::Bound());
    Settle();
    const std::vector<QString> calls = frontEnd->TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), kRegister), 1) << calls.size();
    EXPECT_EQ(calls.front(), kRegister);
}

TEST_F(PortalRegistry, AfterAReturnEveryOwnerIsAnsweredAnewWithWhatTheDesktopRefused)
{
    StartFrontEnd(true, false);
    auto registrar = Make();
    const HotKeyCombination combinations[] = {kCtrlAltK, kCtrlAltJ, kCtrlAltL};
    std::vector<BindingRequest> set;
    for (int i = 0; i < 3; ++i)
        set.push_back({&owners[i], combinations[i], "/" + std::to_string(i)});
    registrar->Request(set);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Answered(i, 1));
    frontEnd->Refuse(kCtrlAltK);
    frontEnd->Refuse(kCtrlAltL);

    RestartFrontEnd();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Answered(i, 2));
    Settle();
    EXPECT_EQ(answers[0], (std::vector<BindingAnswer>{BindingAnswer::Bound(), BindingAnswer::Refused()}));
    EXPECT_EQ(answers[1], (std::vector<BindingAnswer>{BindingAnswer::Bound(), BindingAnswer::Bound()}));
    EXPECT_EQ(answers[2], (std::vector<BindingAnswer>{BindingAnswer::Bound(), BindingAnswer::Refused()}));
}

}  // namespace
}  // namespace vantroo
