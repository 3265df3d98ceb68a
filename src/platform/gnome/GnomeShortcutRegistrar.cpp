#include "platform/gnome/GnomeShortcutRegistrar.h"

#include <algorithm>

#include "platform/gnome/GnomeAccelerators.h"
#include "platform/gnome/GnomeKeybindings.h"
#include "platform/linux/GLibPointers.h"

namespace vantroo {

namespace {

constexpr const char* kNamePrefix = "Vantroo: ";

// Runs a call from the GLib main context, once.
void PostToMainContext(std::function<void()> call)
{
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        +[](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(call)),
        +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace

struct GnomeShortcutRegistrar::Binding {
    const void* Owner = nullptr;
    HotKeyCombination Combination;
    ShortcutCode Code = 0;
    std::string Path;
    std::string Name;  // the binding's, the folder
    std::unique_ptr<GnomeKeybindingStore::Entry> Entry;
};

std::string GnomeShortcutRegistrar::FolderName(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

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

GnomeShortcutRegistrar::GnomeShortcutRegistrar(std::vector<std::string> command, const IKeyLabels* labels)
    : PerKeyRegistrar(PostToMainContext),
      FCommand(std::move(command)),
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
    *FAlive = false;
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

HotKeyHolder GnomeShortcutRegistrar::Holder(HotKeyCombination combination) const
{
    return FStore->FindBinding(
        [combination](const std::string& accelerator) { return AcceleratorMatches(accelerator, combination); },
        VantrooEntryPath(ShortCutOfCombination(combination)));
}

BindingAnswer GnomeShortcutRegistrar::BindOne(const BindingRequest& request)
{
    return BindMany({request}).front();
}

std::vector<BindingAnswer> GnomeShortcutRegistrar::BindMany(const std::vector<BindingRequest>& requests)
{
    std::vector<BindingAnswer> answers;
    ++FWriting;
    for (const BindingRequest& request : requests) {
        const HotKeyCombination combination{request.Combination.Modifiers & (kModAlt | kModControl | kModShift),
                                            request.Combination.Vk};
        const bool taken = std::any_of(FBindings.begin(), FBindings.end(),
                                       [&](const auto& binding) { return binding->Combination == combination; });
        if (combination.Vk == 0 || AcceleratorFor(combination).empty() || !FStore->HasEntries() || taken) {
            answers.push_back(BindingAnswer::Refused());
            continue;
        }
        if (HotKeyHolder holder = Holder(combination); holder.What != HotKeyHolder::Kind::Unknown) {
            answers.push_back(BindingAnswer::Refused(std::move(holder)));
            continue;
        }
        auto binding = std::make_unique<Binding>();
        binding->Owner = request.Owner;
        binding->Combination = combination;
        binding->Code = ShortCutOfCombination(combination);
        binding->Path = VantrooEntryPath(binding->Code);
        binding->Name = request.Name;
        binding->Entry = FStore->Watch(binding->Path, [this] { OnSettingsChanged(); });
        FBindings.push_back(std::move(binding));
        WriteEntry(*FBindings.back());
        answers.push_back(BindingAnswer::Bound());
    }
    // The list once for the whole set.
    WriteList();
    --FWriting;
    return answers;
}

void GnomeShortcutRegistrar::ReleaseOne(const void* owner)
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

void GnomeShortcutRegistrar::Request(const std::vector<BindingRequest>& set)
{
    PerKeyRegistrar::Request(set);
    // A kept binding's folder may have changed with its key unchanged.
    ++FWriting;
    for (const auto& binding : FBindings) {
        const auto request = std::find_if(set.begin(), set.end(),
                                          [&](const BindingRequest& r) { return r.Owner == binding->Owner; });
        if (request == set.end() || request->Name == binding->Name)
            continue;
        binding->Name = request->Name;
        const std::string name = EntryName(*binding);
        if (binding->Entry->Name() != name && !binding->Entry->Command().empty())
            binding->Entry->SetName(name);
    }
    --FWriting;
}

std::function<void()> GnomeShortcutRegistrar::PressOf(ShortcutCode code) const
{
    for (const auto& binding : FBindings) {
        const BindingAnswer* answer = AnswerOf(binding->Owner);
        if (binding->Code != code || !answer || answer->What != BindingAnswer::State::Bound)
            continue;
        // Run after the command is answered: the set may have changed by then.
        return [this, alive = FAlive, owner = binding->Owner] {
            if (*alive)
                Pressed(owner);
        };
    }
    return {};
}

std::string GnomeShortcutRegistrar::EntryName(const Binding& binding) const
{
    std::string name = FolderName(binding.Name);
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

void GnomeShortcutRegistrar::OnSettingsChanged()
{
    if (FWriting)
        return;
    const std::vector<std::string> list = FStore->CustomList();
    bool listChanged = false;
    std::vector<std::pair<const void*, BindingAnswer>> news;
    ++FWriting;
    for (const auto& binding : FBindings) {
        BindingAnswer now = BindingAnswer::Bound();
        const bool listed = std::find(list.begin(), list.end(), binding->Path) != list.end();
        if (!listed || binding->Entry->Command().empty()) {
            // The user removed the entry while its binding lives: make it
            // again, unless its combination has been given to something else.
            if (HotKeyHolder holder = Holder(binding->Combination); holder.What == HotKeyHolder::Kind::Unknown) {
                WriteEntry(*binding);
                listChanged = listChanged || !listed;
            } else {
                now = BindingAnswer::Refused(std::move(holder));
            }
        } else if (const std::string accelerator = binding->Entry->Binding();
                   !AcceleratorMatches(accelerator, binding->Combination)) {
            // The user gave the entry another key, or none, in GNOME Settings.
            const std::string label = AcceleratorLabel(accelerator, FLabels);
            now = BindingAnswer::Bound(label.empty() ? "(none)" : label);
        }
        const BindingAnswer* before = AnswerOf(binding->Owner);
        if (!before || !(*before == now))
            news.emplace_back(binding->Owner, std::move(now));
    }
    if (listChanged)
        WriteList();
    --FWriting;
    for (auto& [owner, answer] : news)
        AnswerLater(owner, std::move(answer));
}

}  // namespace vantroo
