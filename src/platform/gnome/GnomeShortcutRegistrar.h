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
#include <memory>
#include <string>
#include <vector>

#include "hotkeys/HotKeyRegistrar.h"
#include "hotkeys/ShortcutCode.h"

namespace vantroo {

class GnomeKeybindingStore;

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

    // Who holds a combination in GNOME's settings: one of GNOME's own keys
    // (by its summary, "Switch to workspace 1") or a custom shortcut of the
    // user's (by its name); Unknown when it is free.
    HotKeyHolder Holder(HotKeyCombination combination) override;

    // The entry's command for code, quoted for gsd's shell-like parsing.
    std::string CommandFor(ShortcutCode code) const;

private:
    struct Binding;

    std::string EntryName(const Binding& binding) const;
    void WriteEntry(const Binding& binding);
    void WriteList();
    void OnSettingsChanged();
    void RefreshNames();

    std::vector<std::string> FCommand;
    Describe FDescribe;
    const IKeyLabels* FLabels;
    std::unique_ptr<GnomeKeybindingStore> FStore;
    std::vector<std::unique_ptr<Binding>> FBindings;
    unsigned FNameRefresh = 0;  // the idle source that names the entries again
    int FWriting = 0;  // own writes under way: their change signals are ours
};

}  // namespace vantroo
