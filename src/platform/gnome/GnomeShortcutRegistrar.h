#pragma once
// System-wide hot keys of GNOME Shell without the GlobalShortcuts portal
// (GNOME 42 to 47 on Wayland): GNOME's own custom keyboard shortcuts.
//
// Each registered binding is one custom shortcut of gsd-media-keys (GSettings
// org.gnome.settings-daemon.plugins.media-keys custom-keybindings), at a path
// of Vantroo's own (…/custom-keybindings/vantroo-CODE/), named after its
// folder ("Vantroo: Documents"). Its command (`vantroo-hotkey CODE`, or
// `vantroo --hotkey CODE`) hands the press to this copy over the request
// socket; PressOf then gives the binding's handler as a key press would.
//
// GNOME reports no conflict to anyone (gsd grabs what it can and logs the
// rest), so Register looks for the combination itself in GNOME's keybinding
// settings and in the user's custom shortcuts, and refuses a taken one.
//
// Only Vantroo's entries are ever written: the user's custom shortcuts keep
// their order and their text. Entries left by a copy that ended without
// removing them are removed when the next one starts. The user may edit
// Vantroo's entry in GNOME Settings: another key is kept and shown as the
// desktop's trigger (the command still names the binding's code); an entry
// the user removed is made again while its binding lives.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hotkeys/HotKeyRegistrar.h"
#include "hotkeys/ShortcutCode.h"

namespace vantroo {

inline constexpr const char* kMediaKeysSchema = "org.gnome.settings-daemon.plugins.media-keys";
inline constexpr const char* kCustomKeybindingSchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
inline constexpr const char* kCustomKeybindingsFolder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";
// The schemas whose keys hold GNOME's own keybindings, besides media-keys.
inline constexpr const char* kKeybindingSchemas[] = {
    "org.gnome.desktop.wm.keybindings", "org.gnome.mutter.keybindings",
    "org.gnome.mutter.wayland.keybindings", "org.gnome.shell.keybindings", kMediaKeysSchema};

// A GTK accelerator ("<Control><Alt>d") as GNOME's settings hold it.
struct Accelerator {
    bool Ctrl = false, Alt = false, Shift = false;
    bool Other = false;  // Super, Hyper, Meta and the like, which a shortcut code cannot hold
    std::uint8_t Vk = 0;  // 0 when the key is not one a shortcut code can name
    std::string KeyName;
};
// nullopt for an empty or disabled value, or one that is no accelerator.
std::optional<Accelerator> ParseAccelerator(const std::string& text);
// The accelerator of a combination ("<Control><Alt>d"); "" when the key has no keysym.
std::string AcceleratorFor(HotKeyCombination combination);
// Whether text names combination (modifiers and key, whatever the spelling).
bool AcceleratorMatches(const std::string& text, HotKeyCombination combination);
// How a menu names an accelerator: "Super+D", "Ctrl+Alt+F5".
std::string AcceleratorLabel(const std::string& text, const IKeyLabels* labels);

// The custom-keybindings list with Vantroo's entries (paths in the folder
// beginning with "vantroo-") replaced by ours, the user's kept in place and
// order; ours go at the end.
std::vector<std::string> MergedCustomList(const std::vector<std::string>& current,
                                          const std::vector<std::string>& ours);
bool IsVantrooEntryPath(const std::string& path);
std::string VantrooEntryPath(ShortcutCode code);

class GnomeShortcutRegistrar final : public IHotKeyRegistrar {
public:
    // The text after "Vantroo: " in an entry's name (the folder's name).
    using Describe = std::function<std::string(const void* owner)>;

    // Whether GNOME's custom shortcuts serve this session: GNOME Shell on
    // the session bus and gsd-media-keys' schemas installed; *why says why not.
    static bool Available(std::string* why);

    // command: the program and arguments that the entries run, before the
    // code. Removes the entries that an earlier copy left behind.
    GnomeShortcutRegistrar(std::vector<std::string> command, Describe describe, const IKeyLabels* labels);
    // Removes every entry of this copy and waits until they are written.
    ~GnomeShortcutRegistrar() override;
    GnomeShortcutRegistrar(const GnomeShortcutRegistrar&) = delete;
    GnomeShortcutRegistrar& operator=(const GnomeShortcutRegistrar&) = delete;

    bool Register(const void* owner, unsigned modifiers, std::uint8_t vk, PressHandler onPress) override;
    void Unregister(const void* owner) override;
    std::string DesktopTrigger(const void* owner) const override;

    // The desktop ran the command of code's entry: what a press of the
    // binding that holds code calls; empty when no binding holds it.
    PressHandler PressOf(ShortcutCode code) const;

    // Where a combination is taken in GNOME's settings ("org.gnome.desktop.wm.keybindings
    // switch-to-workspace-1", "custom shortcut Terminal"); "" when it is free.
    std::string TakenBy(HotKeyCombination combination) const;

    // The entry's command for code, quoted for gsd's shell-like parsing.
    std::string CommandFor(ShortcutCode code) const;

private:
    struct Binding;
    struct Settings;

    void WriteEntry(const Binding& binding);
    void RemoveEntry(const std::string& path);
    void WriteList();
    void OnSettingsChanged();
    void RefreshNames();

    std::vector<std::string> FCommand;
    Describe FDescribe;
    const IKeyLabels* FLabels;
    std::unique_ptr<Settings> FSettings;
    std::vector<std::unique_ptr<Binding>> FBindings;
    int FWriting = 0;  // own writes under way: their change signals are ours
};

}  // namespace vantroo
