#pragma once
// GNOME's keybinding settings, read and written through GSettings: the custom
// keyboard shortcuts of gsd-media-keys (a list of paths, each an entry with a
// name, a command and a binding) and the keys of GNOME's own bindings. What
// an accelerator means is not known here: the caller matches the texts.
//
// Only Vantroo's entries (paths in the folder beginning with "vantroo-") are
// ever written; the user's keep their place, their order and their text.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hotkeys/HotKeyRegistrar.h"
#include "hotkeys/ShortcutCode.h"
#include "platform/linux/GLibPointers.h"

namespace vantroo {

inline constexpr const char* kMediaKeysSchema = "org.gnome.settings-daemon.plugins.media-keys";
inline constexpr const char* kCustomKeybindingSchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
inline constexpr const char* kCustomKeybindingsFolder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";
// The schemas whose keys hold GNOME's own keybindings, besides media-keys.
inline constexpr const char* kKeybindingSchemas[] = {
    "org.gnome.desktop.wm.keybindings", "org.gnome.mutter.keybindings",
    "org.gnome.mutter.wayland.keybindings", "org.gnome.shell.keybindings", kMediaKeysSchema};

// The custom-keybindings list with Vantroo's entries replaced by ours, the
// user's kept in place and order; ours go at the end.
std::vector<std::string> MergedCustomList(const std::vector<std::string>& current,
                                          const std::vector<std::string>& ours);
bool IsVantrooEntryPath(const std::string& path);
std::string VantrooEntryPath(ShortcutCode code);

class GnomeKeybindingStore {
public:
    // Whether GSettings can hold custom shortcuts that gsd-media-keys reads:
    // their schemas installed and a back end that keeps what is written;
    // *why says why not.
    static bool Usable(std::string* why);
    // Waits until every write has reached the back end: the process may end
    // right after.
    static void Sync();

    GnomeKeybindingStore();
    ~GnomeKeybindingStore();
    GnomeKeybindingStore(const GnomeKeybindingStore&) = delete;
    GnomeKeybindingStore& operator=(const GnomeKeybindingStore&) = delete;

    // Whether entries can be written at all (their schema is installed).
    bool HasEntries() const { return bool(FEntrySchema); }

    // The paths of the custom shortcuts, in their order.
    std::vector<std::string> CustomList() const;
    // Makes ours the only Vantroo entries listed (see MergedCustomList);
    // writes nothing when the list is already so.
    void ListOwnEntries(const std::vector<std::string>& ours);
    // changed runs on every change of the list, whoever made it; an empty
    // function stops it.
    void WatchList(std::function<void()> changed);

    struct EntryText {
        std::string Name, Command, Binding;
    };
    // Writes the entry at path as one change, so gsd never sees a half-made one.
    void WriteEntry(const std::string& path, const EntryText& text);
    // Takes the entry at path back to nothing: no name, command or binding.
    void ResetEntry(const std::string& path);

    // One entry, watched while this object lives: changed runs on every
    // change of its keys, whoever made it.
    class Entry {
    public:
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        std::string Name() const;
        std::string Command() const;
        std::string Binding() const;
        void SetName(const std::string& name);

    private:
        friend class GnomeKeybindingStore;
        Entry(GObjectPtr<GSettings> settings, std::function<void()> changed);
        GObjectPtr<GSettings> FSettings;
        std::function<void()> FChanged;
        gulong FHandler = 0;
    };
    // Null when entries cannot be written (HasEntries).
    std::unique_ptr<Entry> Watch(const std::string& path, std::function<void()> changed) const;

    // Who holds a binding whose accelerator text matches: GNOME's own key by
    // its summary as GNOME's settings show it (translated), or a custom
    // entry other than the one at skipPath by its name; Unknown when none does.
    HotKeyHolder FindBinding(const std::function<bool(const std::string& accelerator)>& matches,
                             const std::string& skipPath) const;

private:
    GObjectPtr<GSettings> EntrySettings(const std::string& path) const;

    GObjectPtr<GSettings> FMediaKeys;
    GSettingsSchemaPtr FEntrySchema;
    std::function<void()> FListChanged;
    gulong FListHandler = 0;
};

}  // namespace vantroo
