#include "platform/gnome/GnomeShortcutRegistrar.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "hotkeys/FolderHotKey.h"
#include "platform/linux/VirtualKeys.h"

namespace vantroo {

namespace {

constexpr const char* kEntryPrefix = "vantroo-";
constexpr const char* kNamePrefix = "Vantroo: ";

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Keysym names that mean the same key as the name the virtual-key table uses.
const char* CanonicalKeyName(const std::string& lower)
{
    static const std::pair<const char*, const char*> aliases[] = {
        {"page_up", "prior"}, {"page_down", "next"}, {"kp_page_up", "kp_prior"},
        {"kp_page_down", "kp_next"}, {"esc", "escape"}, {"del", "delete"}, {"ins", "insert"},
        {"enter", "return"}, {"backspace", "backspace"},
    };
    for (const auto& [alias, canonical] : aliases)
        if (lower == alias)
            return canonical;
    return nullptr;
}

std::uint8_t VirtualKeyForKeyName(const std::string& name)
{
    std::string lower = Lower(name);
    if (const char* canonical = CanonicalKeyName(lower))
        lower = canonical;
    for (int vk = 1; vk < 256; ++vk) {
        const std::string ours = KeysymNameForVirtualKey(std::uint8_t(vk));
        if (!ours.empty() && Lower(ours) == lower)
            return std::uint8_t(vk);
    }
    return 0;
}

GSettingsSchema* LookUpSchema(const char* id)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    return source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
}

// The strings of a key: an "as" key's items or an "s" key's value.
std::vector<std::string> StringsOf(GSettings* settings, const char* key)
{
    std::vector<std::string> strings;
    GVariant* value = g_settings_get_value(settings, key);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) {
        gsize count = 0;
        const gchar** items = g_variant_get_strv(value, &count);
        for (gsize i = 0; i < count; ++i)
            strings.emplace_back(items[i]);
        g_free(items);
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        strings.emplace_back(g_variant_get_string(value, nullptr));
    }
    g_variant_unref(value);
    return strings;
}

std::string StringOf(GSettings* settings, const char* key)
{
    gchar* value = g_settings_get_string(settings, key);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

GSettings* EntrySettings(GSettingsSchema* schema, const std::string& path)
{
    return g_settings_new_full(schema, nullptr, path.c_str());
}

}  // namespace

// ---- accelerators ---------------------------------------------------------------

std::optional<Accelerator> ParseAccelerator(const std::string& text)
{
    Accelerator accelerator;
    std::size_t at = 0;
    while (at < text.size() && text[at] == '<') {
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos)
            return std::nullopt;
        const std::string modifier = Lower(text.substr(at + 1, end - at - 1));
        if (modifier == "control" || modifier == "ctrl" || modifier == "primary" || modifier == "ctl")
            accelerator.Ctrl = true;
        else if (modifier == "alt" || modifier == "mod1")
            accelerator.Alt = true;
        else if (modifier == "shift" || modifier == "shft")
            accelerator.Shift = true;
        else if (modifier != "release")
            accelerator.Other = true;
        at = end + 1;
    }
    accelerator.KeyName = text.substr(at);
    if (accelerator.KeyName.empty() || Lower(accelerator.KeyName) == "disabled")
        return std::nullopt;
    accelerator.Vk = VirtualKeyForKeyName(accelerator.KeyName);
    return accelerator;
}

std::string AcceleratorFor(HotKeyCombination combination)
{
    return CombinationText(combination, {"<Control>", "<Alt>", "<Shift>"});
}

bool AcceleratorMatches(const std::string& text, HotKeyCombination combination)
{
    const auto accelerator = ParseAccelerator(text);
    if (!accelerator || accelerator->Other || accelerator->Vk == 0)
        return false;
    // A shifted keysym (an upper-case letter) names the same key.
    return accelerator->Vk == combination.Vk &&
           accelerator->Ctrl == bool(combination.Modifiers & kModControl) &&
           accelerator->Alt == bool(combination.Modifiers & kModAlt) &&
           accelerator->Shift == bool(combination.Modifiers & kModShift);
}

std::string AcceleratorLabel(const std::string& text, const IKeyLabels* labels)
{
    const auto accelerator = ParseAccelerator(text);
    if (!accelerator)
        return {};
    std::string label = accelerator->Other ? "Super+" : "";
    if (accelerator->Vk != 0) {
        ShortcutCode code = accelerator->Vk;
        if (accelerator->Shift)
            code |= kCodeShift;
        if (accelerator->Ctrl)
            code |= kCodeCtrl;
        if (accelerator->Alt)
            code |= kCodeAlt;
        const std::string text = ShortCutToText(code, labels);
        if (!text.empty())
            return label + text;
    }
    if (accelerator->Shift)
        label += "Shift+";
    if (accelerator->Ctrl)
        label += "Ctrl+";
    if (accelerator->Alt)
        label += "Alt+";
    return label + accelerator->KeyName;
}

// ---- the list of custom shortcuts ----------------------------------------------

bool IsVantrooEntryPath(const std::string& path)
{
    const std::string prefix = std::string(kCustomKeybindingsFolder) + kEntryPrefix;
    return path.compare(0, prefix.size(), prefix) == 0;
}

std::string VantrooEntryPath(ShortcutCode code)
{
    return std::string(kCustomKeybindingsFolder) + kEntryPrefix + std::to_string(code) + "/";
}

std::vector<std::string> MergedCustomList(const std::vector<std::string>& current,
                                          const std::vector<std::string>& ours)
{
    std::vector<std::string> merged;
    for (const std::string& path : current)
        if (!IsVantrooEntryPath(path))
            merged.push_back(path);
    merged.insert(merged.end(), ours.begin(), ours.end());
    return merged;
}

// ---- the registrar ------------------------------------------------------------

struct GnomeShortcutRegistrar::Binding {
    const void* Owner = nullptr;
    HotKeyCombination Combination;
    ShortcutCode Code = 0;
    std::string Path;
    PressHandler OnPress;
    GSettings* Entry = nullptr;
    gulong ChangedHandler = 0;
    std::string DesktopTrigger;
};

struct GnomeShortcutRegistrar::Settings {
    GSettings* MediaKeys = nullptr;
    GSettingsSchema* EntrySchema = nullptr;
    gulong ListHandler = 0;
    guint NameRefresh = 0;
};

bool GnomeShortcutRegistrar::Available(std::string* why)
{
    auto fail = [why](const std::string& text) {
        if (why)
            *why = text;
        return false;
    };
    for (const char* id : {kMediaKeysSchema, kCustomKeybindingSchema}) {
        GSettingsSchema* schema = LookUpSchema(id);
        if (!schema)
            return fail(std::string("GNOME's custom shortcuts are not installed (no schema ") + id + ")");
        g_settings_schema_unref(schema);
    }
    // The memory back end keeps nothing that gsd-media-keys could read.
    GSettingsBackend* backend = g_settings_backend_get_default();
    const bool memory = std::strstr(G_OBJECT_TYPE_NAME(backend), "Memory") != nullptr;
    g_object_unref(backend);
    if (memory)
        return fail("GSettings keeps its settings in memory only here");

    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        const std::string message = error ? error->message : "no session bus";
        g_clear_error(&error);
        return fail("no session bus: " + message);
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.gnome.Shell"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, &error);
    g_object_unref(bus);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    if (!owned)
        return fail("GNOME Shell is not running");
    return true;
}

GnomeShortcutRegistrar::GnomeShortcutRegistrar(std::vector<std::string> command, Describe describe,
                                               const IKeyLabels* labels)
    : FCommand(std::move(command)),
      FDescribe(std::move(describe)),
      FLabels(labels),
      FSettings(std::make_unique<Settings>())
{
    FSettings->MediaKeys = g_settings_new(kMediaKeysSchema);
    FSettings->EntrySchema = LookUpSchema(kCustomKeybindingSchema);
    // A copy that was killed left its entries: take them out, keys and all.
    ++FWriting;
    for (const std::string& path : StringsOf(FSettings->MediaKeys, "custom-keybindings"))
        if (IsVantrooEntryPath(path))
            RemoveEntry(path);
    WriteList();
    --FWriting;
    FSettings->ListHandler = g_signal_connect_swapped(
        FSettings->MediaKeys, "changed::custom-keybindings",
        G_CALLBACK(+[](GnomeShortcutRegistrar* self) { self->OnSettingsChanged(); }), this);
}

GnomeShortcutRegistrar::~GnomeShortcutRegistrar()
{
    if (FSettings->NameRefresh)
        g_source_remove(FSettings->NameRefresh);
    g_signal_handler_disconnect(FSettings->MediaKeys, FSettings->ListHandler);
    ++FWriting;
    for (const auto& binding : FBindings) {
        g_signal_handler_disconnect(binding->Entry, binding->ChangedHandler);
        g_object_unref(binding->Entry);
        RemoveEntry(binding->Path);
    }
    FBindings.clear();
    WriteList();
    // The process may end right after: the writes must have reached dconf.
    g_settings_sync();
    g_object_unref(FSettings->MediaKeys);
    if (FSettings->EntrySchema)
        g_settings_schema_unref(FSettings->EntrySchema);
}

std::string GnomeShortcutRegistrar::CommandFor(ShortcutCode code) const
{
    // gsd splits the command as a shell would, without running one.
    std::string command;
    for (const std::string& word : FCommand) {
        gchar* quoted = g_shell_quote(word.c_str());
        command += std::string(quoted) + " ";
        g_free(quoted);
    }
    return command + std::to_string(code);
}

std::string GnomeShortcutRegistrar::TakenBy(HotKeyCombination combination) const
{
    const std::string own = VantrooEntryPath(ShortCutOfCombination(combination));
    for (const char* id : kKeybindingSchemas) {
        GSettingsSchema* schema = LookUpSchema(id);
        if (!schema)
            continue;
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        gchar** keys = g_settings_schema_list_keys(schema);
        std::string found;
        for (gchar** key = keys; *key && found.empty(); ++key) {
            if (std::strcmp(*key, "custom-keybindings") == 0)
                continue;
            for (const std::string& value : StringsOf(settings, *key))
                if (AcceleratorMatches(value, combination)) {
                    found = std::string(id) + " " + *key;
                    break;
                }
        }
        g_strfreev(keys);
        g_object_unref(settings);
        g_settings_schema_unref(schema);
        if (!found.empty())
            return found;
    }
    for (const std::string& path : StringsOf(FSettings->MediaKeys, "custom-keybindings")) {
        if (path == own || path.empty() || path.back() != '/' || !FSettings->EntrySchema)
            continue;
        GSettings* entry = EntrySettings(FSettings->EntrySchema, path);
        const bool taken = AcceleratorMatches(StringOf(entry, "binding"), combination);
        const std::string name = StringOf(entry, "name");
        g_object_unref(entry);
        if (taken)
            return "custom shortcut " + name;
    }
    return {};
}

bool GnomeShortcutRegistrar::Register(const void* owner, unsigned modifiers, std::uint8_t vk,
                                      PressHandler onPress)
{
    Unregister(owner);
    const HotKeyCombination combination{modifiers & (kModAlt | kModControl | kModShift), vk};
    if (vk == 0 || AcceleratorFor(combination).empty() || !FSettings->EntrySchema)
        return false;
    for (const auto& binding : FBindings)
        if (binding->Combination == combination)
            return false;
    if (!TakenBy(combination).empty())
        return false;

    auto binding = std::make_unique<Binding>();
    binding->Owner = owner;
    binding->Combination = combination;
    binding->Code = ShortCutOfCombination(combination);
    binding->Path = VantrooEntryPath(binding->Code);
    binding->OnPress = std::move(onPress);
    binding->Entry = EntrySettings(FSettings->EntrySchema, binding->Path);
    binding->ChangedHandler = g_signal_connect_swapped(
        binding->Entry, "changed",
        G_CALLBACK(+[](GnomeShortcutRegistrar* self) { self->OnSettingsChanged(); }), this);
    FBindings.push_back(std::move(binding));
    ++FWriting;
    WriteEntry(*FBindings.back());
    WriteList();
    --FWriting;
    // The folder of an edited shortcut may change right after its key.
    if (!FSettings->NameRefresh)
        FSettings->NameRefresh = g_idle_add(
            +[](gpointer self) -> gboolean {
                auto* registrar = static_cast<GnomeShortcutRegistrar*>(self);
                registrar->FSettings->NameRefresh = 0;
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
    g_signal_handler_disconnect(binding->Entry, binding->ChangedHandler);
    g_object_unref(binding->Entry);
    ++FWriting;
    RemoveEntry(binding->Path);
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

void GnomeShortcutRegistrar::WriteEntry(const Binding& binding)
{
    std::string name = FDescribe ? FDescribe(binding.Owner) : std::string();
    if (name.empty())
        name = ShortCutToText(binding.Code, FLabels);
    // Written as one change, so gsd never sees a half-made entry; through
    // an object of its own, as delaying is for good.
    GSettings* entry = EntrySettings(FSettings->EntrySchema, binding.Path);
    g_settings_delay(entry);
    g_settings_set_string(entry, "name", (kNamePrefix + name).c_str());
    g_settings_set_string(entry, "command", CommandFor(binding.Code).c_str());
    g_settings_set_string(entry, "binding", AcceleratorFor(binding.Combination).c_str());
    g_settings_apply(entry);
    g_object_unref(entry);
}

void GnomeShortcutRegistrar::RemoveEntry(const std::string& path)
{
    if (!FSettings->EntrySchema)
        return;
    GSettings* entry = EntrySettings(FSettings->EntrySchema, path);
    g_settings_delay(entry);
    for (const char* key : {"name", "command", "binding"})
        g_settings_reset(entry, key);
    g_settings_apply(entry);
    g_object_unref(entry);
}

void GnomeShortcutRegistrar::WriteList()
{
    const std::vector<std::string> current = StringsOf(FSettings->MediaKeys, "custom-keybindings");
    std::vector<std::string> ours;
    for (const auto& binding : FBindings)
        ours.push_back(binding->Path);
    const std::vector<std::string> merged = MergedCustomList(current, ours);
    if (merged == current)
        return;
    std::vector<const gchar*> items;
    for (const std::string& path : merged)
        items.push_back(path.c_str());
    items.push_back(nullptr);
    g_settings_set_strv(FSettings->MediaKeys, "custom-keybindings", items.data());
}

void GnomeShortcutRegistrar::RefreshNames()
{
    ++FWriting;
    for (const auto& binding : FBindings) {
        std::string name = FDescribe ? FDescribe(binding->Owner) : std::string();
        if (name.empty())
            name = ShortCutToText(binding->Code, FLabels);
        name = kNamePrefix + name;
        if (StringOf(binding->Entry, "name") != name && !StringOf(binding->Entry, "command").empty())
            g_settings_set_string(binding->Entry, "name", name.c_str());
    }
    --FWriting;
}

void GnomeShortcutRegistrar::OnSettingsChanged()
{
    if (FWriting)
        return;
    const std::vector<std::string> list = StringsOf(FSettings->MediaKeys, "custom-keybindings");
    bool listChanged = false;
    ++FWriting;
    for (const auto& binding : FBindings) {
        const bool listed = std::find(list.begin(), list.end(), binding->Path) != list.end();
        if (!listed || StringOf(binding->Entry, "command").empty()) {
            // The user removed the entry while its binding lives: make it
            // again, unless its combination has been given to something else.
            if (TakenBy(binding->Combination).empty()) {
                WriteEntry(*binding);
                binding->DesktopTrigger.clear();
                listChanged = listChanged || !listed;
            } else {
                binding->DesktopTrigger = "(none)";
            }
            continue;
        }
        const std::string accelerator = StringOf(binding->Entry, "binding");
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
