#include "platform/gnome/GnomeKeybindings.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include <cstring>

namespace vantroo {

namespace {

constexpr const char* kEntryPrefix = "vantroo-";
constexpr const char* kCustomListKey = "custom-keybindings";

GSettingsSchemaPtr LookUpSchema(const char* id)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    return GSettingsSchemaPtr(source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr);
}

// The strings of a key: an "as" key's items or an "s" key's value.
std::vector<std::string> StringsOf(GSettings* settings, const char* key)
{
    std::vector<std::string> strings;
    const GVariantPtr value(g_settings_get_value(settings, key));
    if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING_ARRAY)) {
        gsize count = 0;
        // The array is ours, its strings the variant's.
        const std::unique_ptr<const gchar*, GLibFree<g_free>> items(g_variant_get_strv(value.get(), &count));
        for (gsize i = 0; i < count; ++i)
            strings.emplace_back(items.get()[i]);
    } else if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) {
        strings.emplace_back(g_variant_get_string(value.get(), nullptr));
    }
    return strings;
}

std::string StringOf(GSettings* settings, const char* key)
{
    const GCharPtr value(g_settings_get_string(settings, key));
    return value ? value.get() : "";
}

// What GNOME's settings call a key: its schema's summary, which GLib gives
// in the user's language (through the schema's translation domain).
std::string KeySummary(GSettingsSchema* schema, const char* key)
{
    const std::unique_ptr<GSettingsSchemaKey, GLibFree<g_settings_schema_key_unref>> schemaKey(
        g_settings_schema_get_key(schema, key));
    const char* summary = schemaKey ? g_settings_schema_key_get_summary(schemaKey.get()) : nullptr;
    return summary && *summary ? summary : key;
}

}  // namespace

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

// ---- the store -----------------------------------------------------------------

bool GnomeKeybindingStore::Usable(std::string* why)
{
    auto fail = [why](const std::string& text) {
        if (why)
            *why = text;
        return false;
    };
    for (const char* id : {kMediaKeysSchema, kCustomKeybindingSchema})
        if (!LookUpSchema(id))
            return fail(std::string("GNOME's custom shortcuts are not installed (no schema ") + id + ")");
    // The memory back end keeps nothing that gsd-media-keys could read.
    const GObjectPtr<GSettingsBackend> backend(g_settings_backend_get_default());
    if (std::strstr(G_OBJECT_TYPE_NAME(backend.get()), "Memory") != nullptr)
        return fail("GSettings keeps its settings in memory only here");
    return true;
}

void GnomeKeybindingStore::Sync()
{
    g_settings_sync();
}

GnomeKeybindingStore::GnomeKeybindingStore()
    : FMediaKeys(g_settings_new(kMediaKeysSchema)), FEntrySchema(LookUpSchema(kCustomKeybindingSchema))
{
}

GnomeKeybindingStore::~GnomeKeybindingStore()
{
    WatchList(nullptr);
}

std::vector<std::string> GnomeKeybindingStore::CustomList() const
{
    return StringsOf(FMediaKeys.get(), kCustomListKey);
}

void GnomeKeybindingStore::ListOwnEntries(const std::vector<std::string>& ours)
{
    const std::vector<std::string> current = CustomList();
    const std::vector<std::string> merged = MergedCustomList(current, ours);
    if (merged == current)
        return;
    std::vector<const gchar*> items;
    for (const std::string& path : merged)
        items.push_back(path.c_str());
    items.push_back(nullptr);
    g_settings_set_strv(FMediaKeys.get(), kCustomListKey, items.data());
}

void GnomeKeybindingStore::WatchList(std::function<void()> changed)
{
    if (FListHandler)
        g_signal_handler_disconnect(FMediaKeys.get(), FListHandler);
    FListHandler = 0;
    FListChanged = std::move(changed);
    if (FListChanged)
        FListHandler = g_signal_connect_swapped(
            FMediaKeys.get(), "changed::custom-keybindings",
            G_CALLBACK(+[](GnomeKeybindingStore* self) { self->FListChanged(); }), this);
}

GObjectPtr<GSettings> GnomeKeybindingStore::EntrySettings(const std::string& path) const
{
    return GObjectPtr<GSettings>(g_settings_new_full(FEntrySchema.get(), nullptr, path.c_str()));
}

void GnomeKeybindingStore::WriteEntry(const std::string& path, const EntryText& text)
{
    if (!FEntrySchema)
        return;
    // Through an object of its own, as delaying is for good.
    const GObjectPtr<GSettings> entry = EntrySettings(path);
    g_settings_delay(entry.get());
    g_settings_set_string(entry.get(), "name", text.Name.c_str());
    g_settings_set_string(entry.get(), "command", text.Command.c_str());
    g_settings_set_string(entry.get(), "binding", text.Binding.c_str());
    g_settings_apply(entry.get());
}

void GnomeKeybindingStore::ResetEntry(const std::string& path)
{
    if (!FEntrySchema)
        return;
    const GObjectPtr<GSettings> entry = EntrySettings(path);
    g_settings_delay(entry.get());
    for (const char* key : {"name", "command", "binding"})
        g_settings_reset(entry.get(), key);
    g_settings_apply(entry.get());
}

std::unique_ptr<GnomeKeybindingStore::Entry> GnomeKeybindingStore::Watch(const std::string& path,
                                                                         std::function<void()> changed) const
{
    if (!FEntrySchema)
        return nullptr;
    return std::unique_ptr<Entry>(new Entry(EntrySettings(path), std::move(changed)));
}

HotKeyHolder GnomeKeybindingStore::FindBinding(const std::function<bool(const std::string& accelerator)>& matches,
                                               const std::string& skipPath) const
{
    for (const char* id : kKeybindingSchemas) {
        const GSettingsSchemaPtr schema = LookUpSchema(id);
        if (!schema)
            continue;
        const GObjectPtr<GSettings> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
        const GStrvPtr keys(g_settings_schema_list_keys(schema.get()));
        for (gchar** key = keys.get(); *key; ++key) {
            if (std::strcmp(*key, kCustomListKey) == 0)
                continue;
            for (const std::string& value : StringsOf(settings.get(), *key))
                if (matches(value))
                    return HotKeyHolder::ActionOf("GNOME", KeySummary(schema.get(), *key));
        }
    }
    if (!FEntrySchema)
        return {};
    for (const std::string& path : CustomList()) {
        if (path == skipPath || path.empty() || path.back() != '/')
            continue;
        const GObjectPtr<GSettings> entry = EntrySettings(path);
        if (matches(StringOf(entry.get(), "binding")))
            return HotKeyHolder::CustomShortcutOf("GNOME", StringOf(entry.get(), "name"));
    }
    return {};
}

// ---- one watched entry ---------------------------------------------------------

GnomeKeybindingStore::Entry::Entry(GObjectPtr<GSettings> settings, std::function<void()> changed)
    : FSettings(std::move(settings)), FChanged(std::move(changed))
{
    FHandler = g_signal_connect_swapped(FSettings.get(), "changed",
                                        G_CALLBACK(+[](Entry* self) { self->FChanged(); }), this);
}

GnomeKeybindingStore::Entry::~Entry()
{
    g_signal_handler_disconnect(FSettings.get(), FHandler);
}

std::string GnomeKeybindingStore::Entry::Name() const
{
    return StringOf(FSettings.get(), "name");
}

std::string GnomeKeybindingStore::Entry::Command() const
{
    return StringOf(FSettings.get(), "command");
}

std::string GnomeKeybindingStore::Entry::Binding() const
{
    return StringOf(FSettings.get(), "binding");
}

void GnomeKeybindingStore::Entry::SetName(const std::string& name)
{
    g_settings_set_string(FSettings.get(), "name", name.c_str());
}

}  // namespace vantroo
