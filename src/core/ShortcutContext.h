#pragma once
// What the shortcut commands of the dialog and of the command line work on.

#include <functional>
#include <string>

#include "core/HotKeyBindings.h"
#include "core/Services.h"
#include "core/SettingsFile.h"
#include "core/ShortcutTable.h"
#include "core/Views.h"

namespace vantroo {

struct ShortcutContext {
    ShortcutTable& Shortcuts;
    HotKeyBindings& Bindings;
    const Options& CurrentOptions;
    IFolderShell& Shell;
    IMessageUi& Messages;
    const IKeyLabels* Labels;  // may be null
    // How long a change waits for the desktop's answer about its new key
    // before it goes on without it (the desktop may be asking the user).
    int AnswerWaitMs;
    // Rebuilds the list, its selection kept at the same row where it can.
    std::function<void()> Refresh;
    // Rebuilds the list with selected (may be null: none) selected.
    std::function<void(const FolderShortcut* selected)> RefreshSelecting;
    // Saves the settings: "" on success, else the error.
    std::function<std::string()> Save;
    // Opens a shortcut's folder as its key does (the missing-folder message included).
    std::function<void(const std::string& folder)> OpenFolder;
};

}  // namespace vantroo
