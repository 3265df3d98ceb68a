#include "app/linux/HotKeyBackendChoice.h"

#include <QDBusConnection>
#include <QString>
#include <QTimer>

#include "core/Texts.h"
#include "hotkeys/SwitchingRegistrar.h"
#include "platform/gnome/GnomeShortcutRegistrar.h"
#include "platform/linux/Paths.h"
#include "platform/sway/SwayHotKeyRegistrar.h"
#include "platform/wayland/PortalHotKeyRegistrar.h"
#include "hotkeys/UncertainRegistrar.h"
#include "platform/x11/X11HotKeyRegistrar.h"
#include "platform/x11/X11Keycodes.h"

namespace vantroo {

namespace {

using Way = SwitchingRegistrar::Way;
using GiveUp = SwitchingRegistrar::GiveUp;

std::unique_ptr<IHotKeyRegistrar> X11Grabs(const HotKeyBackendNeeds& needs, std::string* error)
{
    auto registrar = X11HotKeyRegistrar::Create(error);
    if (registrar)
        registrar->SetConnectionLostHandler(needs.SessionEnded);
    return registrar;
}

Way SwayBindings(const HotKeyBackendNeeds& needs)
{
    return {"sway's bindings", [needs](GiveUp, std::string* why) -> std::unique_ptr<IHotKeyRegistrar> {
                auto sway = SwayHotKeyRegistrar::Create(qEnvironmentVariable("SWAYSOCK").toStdString(),
                                                        X11VirtualKeysOfKeycodes, why);
                if (sway)
                    sway->SetGoneHandler([notify = needs.Notify] { notify(kSwayGoneNotice); });
                return sway;
            }};
}

// *offered: the desktop has the portal, though it did not serve.
Way PortalGlobalShortcuts(const HotKeyBackendNeeds& needs, std::shared_ptr<bool> offered)
{
    return {"the desktop portal", [needs, offered](GiveUp giveUp, std::string* why) -> std::unique_ptr<IHotKeyRegistrar> {
                // A connection of its own, so that naming Vantroo to the
                // portal comes before any other portal call on it.
                const QDBusConnection bus =
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vantroo-portal"));
                if (!bus.isConnected()) {
                    *why = "no session bus";
                    return nullptr;
                }
                auto portal = std::make_unique<PortalHotKeyRegistrar>(bus, needs.Labels,
                                                                      QString::fromLatin1(kApplicationId));
                portal->SetCannotServeHandler([giveUp, offered](const std::string& reason, bool isOffered) {
                    *offered = isOffered;
                    giveUp(reason);
                });
                return portal;
            }};
}

Way GnomeCustomShortcuts(const HotKeyBackendNeeds& needs, std::shared_ptr<bool> portalOffered)
{
    return {"GNOME's custom shortcuts",
            [needs, portalOffered](GiveUp, std::string* why) -> std::unique_ptr<IHotKeyRegistrar> {
                if (!GnomeShortcutRegistrar::Available(why))
                    return nullptr;
                // Before GNOME 48 these are GNOME's way; with its portal
                // there, they stand in for it.
                if (*portalOffered)
                    needs.Notify(kGnomeCustomShortcutsNotice);
                // The light client, when installed, spares each press the
                // loading of the toolkit's libraries.
                const std::string executable = ExecutablePath();
                const std::string client = HotKeyClientPath(executable);
                std::vector<std::string> command = client.empty() ? std::vector<std::string>{executable, "--hotkey"}
                                                                   : std::vector<std::string>{client};
                return std::make_unique<GnomeShortcutRegistrar>(std::move(command), needs.Labels);
            }};
}

Way XWaylandGrabs(const HotKeyBackendNeeds& needs)
{
    return {"X11 grabs through XWayland", [needs](GiveUp, std::string* why) -> std::unique_ptr<IHotKeyRegistrar> {
                needs.Notify(kXWaylandHotKeysNotice);
                auto grabs = X11Grabs(needs, why);
                // A grab the server took fires only while an X11 window has
                // the focus: not known to work.
                if (!grabs)
                    return nullptr;
                return std::make_unique<UncertainRegistrar>(std::move(grabs));
            }};
}

}  // namespace

bool WaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
}

HotKeyBackend ChooseHotKeyBackend(const HotKeyBackendNeeds& needs, std::string* error)
{
    HotKeyBackend backend;
    if (!WaylandSession()) {
        backend.Registrar = X11Grabs(needs, error);
        return backend;
    }
    std::vector<Way> ways;
    int gnomeWay = -1;
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK")) {
        ways.push_back(SwayBindings(needs));
    } else {
        auto portalOffered = std::make_shared<bool>(false);
        ways.push_back(PortalGlobalShortcuts(needs, portalOffered));
        gnomeWay = int(ways.size());
        ways.push_back(GnomeCustomShortcuts(needs, portalOffered));
    }
    ways.push_back(XWaylandGrabs(needs));
    auto switching = std::make_unique<SwitchingRegistrar>(
        std::move(ways), [](std::function<void()> call) { QTimer::singleShot(0, std::move(call)); }, needs.Log);
    if (!switching->Start(error))
        return backend;
    backend.Gnome = [switching = switching.get(), gnomeWay] {
        return switching->CurrentWay() == gnomeWay && gnomeWay >= 0
                   ? static_cast<GnomeShortcutRegistrar*>(switching->Current())
                   : nullptr;
    };
    backend.Registrar = std::move(switching);
    return backend;
}

}  // namespace vantroo
