#pragma once
// System-wide hot keys of GNOME Shell without the GlobalShortcuts portal
// (GNOME 42 to 47 on Wayland): GNOME's own custom keyboard shortcuts.
//
// Each bound key is one custom shortcut of gsd-media-keys (GSettings
// org.gnome.settings-daemon.plugins.media-keys custom-keybindings), at a path
// of Vantroo's own (…/custom-keybindings/vantroo-CODE/), named after the
// last part of its binding's name, the folder ("Vantroo: Documents"). Its
// command (`vantroo-hotkey CODE`, or `vantroo --hotkey CODE`) hands the
// press to this copy over the request socket; PressOf then gives the press
// of the binding that holds the code.
//
// GNOME reports no conflict to anyone (gsd grabs what it can and logs the
// rest), so a key is looked for in GNOME's keybinding settings and in the
// user's custom shortcuts first, and a taken one is refused with its holder.
//
// Only Vantroo's entries are ever written: the user's custom shortcuts keep
// their order and their text. Entries left by a copy that ended without
// removing them are removed when the next one starts. The user may edit
// Vantroo's entry in GNOME Settings: another key is kept and shown as the
// desktop's trigger, a later answer (the command still names the binding's
// code); an entry the user removed is made again while its binding lives,
// or, when its key has been given to something else meanwhile, the binding
// is refused later with that holder, and bound again once the key is free.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hotkeys/PerKeyRegistrar.h"
#include "hotkeys/ShortcutCode.h"

namespace vantroo {

class GnomeKeybindingStore;

class GnomeShortcutRegistrar final : public PerKeyRegistrar {
public:
    // Whether GNOME's custom shortcuts serve this session: GNOME Shell on
    // the session bus and gsd-media-keys' schemas installed; *why says why not.
    static bool Available(std::string* why);

    // command: the program and arguments that the entries run, before the
    // code. Removes the entries that an earlier copy left behind. Answers
    // come from the GLib main context (Qt's event loop runs it).
    GnomeShortcutRegistrar(std::vector<std::string> command, const IKeyLabels* labels);
    // Removes every entry of this copy and waits until they are written.
    ~GnomeShortcutRegistrar() override;
    GnomeShortcutRegistrar(const GnomeShortcutRegistrar&) = delete;
    GnomeShortcutRegistrar& operator=(const GnomeShortcutRegistrar&) = delete;

    // Also names the entries of kept bindings anew when their name changed.
    void Request(const std::vector<BindingRequest>& set) override;

    // The desktop ran the command of code's entry: the press of the binding
    // that holds code, for the caller to run once it has answered the
    // command; empty when no bound binding holds it.
    std::function<void()> PressOf(ShortcutCode code) const;

    // The entry's command for code, quoted for gsd's shell-like parsing.
    std::string CommandFor(ShortcutCode code) const;

    // What an entry is named after: the last part of a folder's path
    // ("/home/u/Documents/" gives "Documents", "/" stays "/").
    static std::string FolderName(std::string path);

private:
    struct Binding;

    BindingAnswer BindOne(const BindingRequest& request) override;
    std::vector<BindingAnswer> BindMany(const std::vector<BindingRequest>& requests) override;
    void ReleaseOne(const void* owner) override;

    // Who holds a combination in GNOME's settings: one of GNOME's own keys
    // (by its summary, "Switch to workspace 1") or a custom shortcut of the
    // user's (by its name); Unknown when it is free.
    HotKeyHolder Holder(HotKeyCombination combination) const;
    std::string EntryName(const Binding& binding) const;
    void WriteEntry(const Binding& binding);
    void WriteList();
    void OnSettingsChanged();

    std::vector<std::string> FCommand;
    const IKeyLabels* FLabels;
    std::unique_ptr<GnomeKeybindingStore> FStore;
    std::vector<std::unique_ptr<Binding>> FBindings;
    int FWriting = 0;  // own writes under way: their change signals are ours
    // Cleared on destruction: a press handed out before it does nothing.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace vantroo
