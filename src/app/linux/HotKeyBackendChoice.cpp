#include "app/linux/HotKeyBackendChoice.h"

#include <QDBusConnection>
#include <QString>

#include "core/Texts.h"
#include "hotkeys/FolderHotKey.h"
#include "platform/gnome/GnomeShortcutRegistrar.h"
#include "platform/linux/Paths.h"
#include "platform/sway/SwayHotKeyRegistrar.h"
#include "platform/wayland/PortalHotKeyRegistrar.h"
#include "platform/x11/X11HotKeyRegistrar.h"
#include "platform/x11/X11Keycodes.h"

namespace vantroo {

namespace {

// Asked of the registrar that lost them, which knows the desktop's holders.
std::string LostKeysNotice(IHotKeyRegistrar& registrar, const std::vector<HotKeyCombination>& lost,
                           const IKeyLabels* labels)
{
    std::vector<LostKey> keys;
    for (const HotKeyCombination& combination : lost)
        keys.push_back({ShortCutOfCombination(combination), registrar.Holder(combination)});
    return LostKeysText(keys, labels);
}

std::unique_ptr<IHotKeyRegistrar> X11Grabs(const HotKeyBackendNeeds& needs, std::string* error)
{
    auto registrar = X11HotKeyRegistrar::Create(error);
    if (registrar)
        registrar->SetConnectionLostHandler(needs.SessionEnded);
    return registrar;
}

std::unique_ptr<IHotKeyRegistrar> SwayBindings(const HotKeyBackendNeeds& needs)
{
    std::string why;
    auto sway = SwayHotKeyRegistrar::Create(qEnvironmentVariable("SWAYSOCK").toStdString(),
                                            X11VirtualKeysOfKeycodes, &why);
    if (!sway) {
        needs.Log(why);
        return nullptr;
    }
    const IKeyLabels* labels = needs.Labels;
    const auto notify = needs.Notify;
    sway->SetLossHandler([notify, labels, registrar = sway.get()](const std::vector<HotKeyCombination>& lost,
                                                                  bool swayGone) {
        notify(swayGone ? kSwayGoneNotice : LostKeysNotice(*registrar, lost, labels));
    });
    return sway;
}

// *offered: the desktop has the portal, though it did not serve.
std::unique_ptr<IHotKeyRegistrar> PortalGlobalShortcuts(const HotKeyBackendNeeds& needs, bool* offered)
{
    // A connection of its own, so that naming Vantroo to the portal comes
    // before any other portal call on it.
    const QString name = QStringLiteral("vantroo-portal");
    const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    auto portal = std::make_unique<PortalHotKeyRegistrar>(bus, needs.Labels, PortalHotKeyRegistrar::Timeouts{},
                                                          QString::fromLatin1(kApplicationId));
    std::string why;
    if (!portal->Open(&why, offered)) {
        needs.Log(why);
        portal.reset();
        QDBusConnection::disconnectFromBus(name);
        return nullptr;
    }
    const IKeyLabels* labels = needs.Labels;
    const auto notify = needs.Notify;
    portal->SetRebindHandler([notify, labels, registrar = portal.get()](const std::vector<HotKeyCombination>& refused) {
        if (!refused.empty())
            notify(LostKeysNotice(*registrar, refused, labels));
    });
    return portal;
}

std::unique_ptr<GnomeShortcutRegistrar> GnomeCustomShortcuts(const HotKeyBackendNeeds& needs)
{
    std::string why;
    if (!GnomeShortcutRegistrar::Available(&why)) {
        needs.Log(why);
        return nullptr;
    }
    // The light client, when installed, spares each press the loading of
    // the toolkit's libraries.
    const std::string executable = ExecutablePath();
    const std::string client = HotKeyClientPath(executable);
    std::vector<std::string> command = client.empty() ? std::vector<std::string>{executable, "--hotkey"}
                                                       : std::vector<std::string>{client};
    return std::make_unique<GnomeShortcutRegistrar>(std::move(command), needs.BindingName, needs.Labels);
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
    const bool sway = !qEnvironmentVariableIsEmpty("SWAYSOCK");
    if (sway) {
        if ((backend.Registrar = SwayBindings(needs)))
            return backend;
    } else {
        bool portalOffered = false;
        if ((backend.Registrar = PortalGlobalShortcuts(needs, &portalOffered)))
            return backend;
        if (auto gnome = GnomeCustomShortcuts(needs)) {
            // Before GNOME 48 these are GNOME's way; with its portal there,
            // they stand in for it.
            if (portalOffered)
                needs.Notify(kGnomeCustomShortcutsNotice);
            backend.Gnome = gnome.get();
            backend.Registrar = std::move(gnome);
            return backend;
        }
    }
    needs.Notify(kXWaylandHotKeysNotice);
    backend.Registrar = X11Grabs(needs, error);
    return backend;
}

}  // namespace vantroo
