#include "platform/gnome/GnomeShortcutRegistrar.h"

#include <algorithm>

#include "hotkeys/FolderHotKey.h"
#include "platform/gnome/GnomeAccelerators.h"
#include "platform/gnome/GnomeKeybindings.h"
#include "platform/linux/GLibPointers.h"

namespace vantroo {

namespace {

constexpr const char* kNamePrefix = "Vantroo: ";

}  // namespace

struct GnomeShortcutRegistrar::Binding {
    const void* Owner = nullptr;
    HotKeyCombination Combination;
    ShortcutCode Code = 0;
    std::string Path;
    PressHandler OnPress;
    std::unique_ptr<GnomeKeybindingStore::Entry> Entry;
    std::string DesktopTrigger;
};

bool GnomeShortcutRegistrar::Available(std::string* why)
{
    if (!GnomeKeybindingStore::Usable(why))
        return false;
    auto fail = [why](const std::string& text) {
        if (why)
            *why = text;
        return false;
    };
    GError* error = nullptr;
    const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) {
        const GErrorPtr failure(error);
        return fail(std::string("no session bus: ") + (failure ? failure->message : "no session bus"));
    }
    const GVariantPtr reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.gnome.Shell"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        &error));
    const GErrorPtr failure(error);
    gboolean owned = FALSE;
    if (reply)
        g_variant_get(reply.get(), "(b)", &owned);
    if (!owned)
        return fail("GNOME Shell is not running");
    return true;
}

GnomeShortcutRegistrar::GnomeShortcutRegistrar(std::vector<std::string> command, Describe describe,
                                               const IKeyLabels* labels)
    : FCommand(std::move(command)),
      FDescribe(std::move(describe)),
      FLabels(labels),
      FStore(std::make_unique<GnomeKeybindingStore>())
{
    // A copy that was killed left its entries: take them out, keys and all.
    ++FWriting;
    for (const std::string& path : FStore->CustomList())
        if (IsVantrooEntryPath(path))
            FStore->ResetEntry(path);
    WriteList();
    --FWriting;
    FStore->WatchList([this] { OnSettingsChanged(); });
}

GnomeShortcutRegistrar::~GnomeShortcutRegistrar()
{
    if (FNameRefresh)
        g_source_remove(FNameRefresh);
    FStore->WatchList(nullptr);
    ++FWriting;
    for (const auto& binding : FBindings) {
        binding->Entry.reset();
        FStore->ResetEntry(binding->Path);
    }
    FBindings.clear();
    WriteList();
    // The process may end right after: the writes must have reached dconf.
    GnomeKeybindingStore::Sync();
}

std::string GnomeShortcutRegistrar::CommandFor(ShortcutCode code) const
{
    // gsd splits the command as a shell would, without running one.
    std::string command;
    for (const std::string& word : FCommand)
        command += std::string(GCharPtr(g_shell_quote(word.c_str())).get()) + " ";
    return command + std::to_string(code);
}

HotKeyHolder GnomeShortcutRegistrar::Holder(HotKeyCombination combination)
{
    return FStore->FindBinding(
        [combination](const std::string& accelerator) { return AcceleratorMatches(accelerator, combination); },
        VantrooEntryPath(ShortCutOfCombination(combination)));
}

bool GnomeShortcutRegistrar::Register(const void* owner, unsigned modifiers, std::uint8_t vk,
                                      PressHandler onPress)
{
    Unregister(owner);
    const HotKeyCombination combination{modifiers & (kModAlt | kModControl | kModShift), vk};
    if (vk == 0 || AcceleratorFor(combination).empty() || !FStore->HasEntries())
        return false;
    for (const auto& binding : FBindings)
        if (binding->Combination == combination)
            return false;
    if (Holder(combination).What != HotKeyHolder::Kind::Unknown)
        return false;

    auto binding = std::make_unique<Binding>();
    binding->Owner = owner;
    binding->Combination = combination;
    binding->Code = ShortCutOfCombination(combination);
    binding->Path = VantrooEntryPath(binding->Code);
    binding->OnPress = std::move(onPress);
    binding->Entry = FStore->Watch(binding->Path, [this] { OnSettingsChanged(); });
    FBindings.push_back(std::move(binding));
    ++FWriting;
    WriteEntry(*FBindings.back());
    WriteList();
    --FWriting;
    // The folder of an edited shortcut may change right after its key.
    if (!FNameRefresh)
        FNameRefresh = g_idle_add(
            +[](gpointer self) -> gboolean {
                auto* registrar = static_cast<GnomeShortcutRegistrar*>(self);
                registrar->FNameRefresh = 0;
                registrar->RefreshNames();
                return G_SOURCE_REMOVE;
            },
            this);
    return true;
}

void GnomeShortcutRegistrar::Unregister(const void* owner)
{
    const auto found = std::find_if(FBindings.begin(), FBindings.end(),
                                    [owner](const auto& binding) { return binding->Owner == owner; });
    if (found == FBindings.end())
        return;
    std::unique_ptr<Binding> binding = std::move(*found);
    FBindings.erase(found);
    binding->Entry.reset();
    ++FWriting;
    FStore->ResetEntry(binding->Path);
    WriteList();
    --FWriting;
}

std::string GnomeShortcutRegistrar::DesktopTrigger(const void* owner) const
{
    for (const auto& binding : FBindings)
        if (binding->Owner == owner)
            return binding->DesktopTrigger;
    return {};
}

IHotKeyRegistrar::PressHandler GnomeShortcutRegistrar::PressOf(ShortcutCode code) const
{
    // A copy: the handler may free the binding (a dialog's nested loop).
    for (const auto& binding : FBindings)
        if (binding->Code == code)
            return binding->OnPress;
    return {};
}

std::string GnomeShortcutRegistrar::EntryName(const Binding& binding) const
{
    std::string name = FDescribe ? FDescribe(binding.Owner) : std::string();
    if (name.empty())
        name = ShortCutToText(binding.Code, FLabels);
    return kNamePrefix + name;
}

void GnomeShortcutRegistrar::WriteEntry(const Binding& binding)
{
    FStore->WriteEntry(binding.Path,
                       {EntryName(binding), CommandFor(binding.Code), AcceleratorFor(binding.Combination)});
}

void GnomeShortcutRegistrar::WriteList()
{
    std::vector<std::string> ours;
    for (const auto& binding : FBindings)
        ours.push_back(binding->Path);
    FStore->ListOwnEntries(ours);
}

void GnomeShortcutRegistrar::RefreshNames()
{
    ++FWriting;
    for (const auto& binding : FBindings) {
        const std::string name = EntryName(*binding);
        if (binding->Entry->Name() != name && !binding->Entry->Command().empty())
            binding->Entry->SetName(name);
    }
    --FWriting;
}

void GnomeShortcutRegistrar::OnSettingsChanged()
{
    if (FWriting)
        return;
    const std::vector<std::string> list = FStore->CustomList();
    bool listChanged = false;
    ++FWriting;
    for (const auto& binding : FBindings) {
        const bool listed = std::find(list.begin(), list.end(), binding->Path) != list.end();
        if (!listed || binding->Entry->Command().empty()) {
            // The user removed the entry while its binding lives: make it
            // again, unless its combination has been given to something else.
            if (Holder(binding->Combination).What == HotKeyHolder::Kind::Unknown) {
                WriteEntry(*binding);
                binding->DesktopTrigger.clear();
                listChanged = listChanged || !listed;
            } else {
                binding->DesktopTrigger = "(none)";
            }
            continue;
        }
        const std::string accelerator = binding->Entry->Binding();
        if (AcceleratorMatches(accelerator, binding->Combination))
            binding->DesktopTrigger.clear();
        else {
            const std::string label = AcceleratorLabel(accelerator, FLabels);
            binding->DesktopTrigger = label.empty() ? "(none)" : label;
        }
    }
    if (listChanged)
        WriteList();
    --FWriting;
}

}  // namespace vantroo
