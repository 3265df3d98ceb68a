#pragma once
// The main window's logic without the window: the shortcut table, the
// option flags, loading and saving, opening folders and the New, Edit,
// Delete and double-click commands. The widgets forward to it.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Platform.h"
#include "core/ShortcutTable.h"
#include "hotkeys/fisHotKey.h"

namespace vantroo {

inline constexpr const char* kApplicationTitle = "Vantroo";
inline constexpr const char* kNoShortcutsStatus = "Currently, there are no folder shortcuts defined.";
inline constexpr const char* kUnableToRegister =
    "Unable to register shortcut.  Another system shortcut with the same hotkey probably exists.";

struct MainControllerServices {
    IHotKeyRegistrar& Registrar;
    ISettingsStorage& Storage;
    IFolderShell& Shell;
    IStartupEntryStore& StartupEntry;
    IMessageUi& Messages;
    const IKeyLabels* KeyLabels;    // may be null
    ShortcutTable::Compare Compare;  // the one order of the table
    std::string SettingsPath;
};

// One folder item of the tray menu.
struct TrayFolderItem {
    std::string Caption;  // the path, exactly as stored
    TShortCut ShortCut;
    std::string KeyText;  // ShortCutToText(ShortCut), "" for code 0
};

class MainController {
public:
    explicit MainController(MainControllerServices services);
    ~MainController();
    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

    // The views are attached once the widgets exist.
    void AttachViews(IShortcutListView* list, IShortcutDialog* dialog);

    // Creation: the empty table, LoadOptions, LoadShortcuts, RefreshShortcutList.
    void FormCreate();
    // Close: saves, then frees every binding. False (error shown, nothing
    // freed) when the save failed: Vantroo then keeps running.
    bool FormClose();
    // Save without any dialog: the error message is returned instead of
    // shown ("" on success).
    std::string SaveSettingsQuietly();

    // Settings file.
    void LoadOptions();
    void LoadShortcuts();
    void SaveSettings();  // throws VantrooError

    // Table and folders.
    bool AddShortcut(const std::string& path, TShortCut key);
    void ShortcutHotKey(TfisHotKey* sender);
    void OpenFolder(const std::string& path);

    // List view.
    void RefreshShortcutList();
    std::string RowText(int index) const;
    void ListSelectionChanged();

    // Commands. The dialog serves one command at a time: New, Edit and
    // requests that come while it is open wait until it has closed.
    void ButtonNewClick();
    void CreateShortcut(const std::string& initialPath);
    void ButtonEditClick();
    void ButtonDeleteClick();
    void RzTabbedListBox1DblClick();
    // A request from another program; done runs when its New command has
    // ended (at once when the request had to wait, once it has run).
    void NewShortcutRequest(const std::string& path, std::function<void()> done);
    bool DialogBusy() const { return FDialogBusy; }
    // Vantroo is ending: waiting requests are dropped (their senders see the
    // connection close) and no command starts any more.
    void EndCommands();

    // Tray menu.
    std::vector<TrayFolderItem> TrayFolderItems() const;

    const ShortcutTable& Shortcuts() const { return FShortcuts; }
    bool FWarnWeakKey = true;
    bool FConfirmExit = true;
    bool FDClickEdits = false;
    bool FRunOnStarup = true;

private:
    TfisHotKey* NewBinding(const std::string& path);
    void FreeBinding(TfisHotKey* binding);
    bool AnswerPassesChecks();
    bool TrySaveSettings();
    void RunDialogCommand(const std::function<void()>& command);
    void DoCreateShortcut(const std::string& initialPath);
    void DoEdit();

    MainControllerServices FServices;
    ShortcutTable FShortcuts;
    std::vector<std::unique_ptr<TfisHotKey>> FBindings;  // the owner of every binding
    IShortcutListView* FList = nullptr;
    IShortcutDialog* FDialog = nullptr;
    bool FDialogBusy = false;
    bool FEnding = false;
    std::deque<std::function<void()>> FWaitingCommands;
};

}  // namespace vantroo
