#pragma once
// The wiring of Vantroo's core: the table and its key bindings, the
// settings, the window and tray's life, the dialog's and the command line's
// commands and the session's end, each its own class; the views and the
// start-up sequence talk to this one object, which hands each call on.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/DialogCommands.h"
#include "core/HotKeyBindings.h"
#include "core/LineCommands.h"
#include "core/Services.h"
#include "core/SessionEnd.h"
#include "core/SettingsKeeper.h"
#include "core/ShortcutCommand.h"
#include "core/ShortcutTable.h"
#include "core/ShortcutText.h"
#include "core/Texts.h"
#include "core/TrayMenu.h"
#include "core/Views.h"
#include "core/WindowPresence.h"

namespace vantroo {

// The answer to a request from another program.
enum class RequestAnswer {
    NotTaken,  // Vantroo is ending: the request is dropped
    Done,      // its New command ran (done runs when it has ended, maybe later)
    Queued,    // it waits until the dialog has served the command open now
};

struct MainControllerServices {
    IHotKeyRegistrar& Registrar;
    ISettingsStorage& Storage;
    IFolderShell& Shell;
    IStartupEntryStore& StartupEntry;
    IMessageUi& Messages;
    const IKeyLabels* KeyLabels;    // may be null
    ShortcutTable::Compare Compare;  // the one order of the table
    std::string SettingsPath;
    // The help document to open; "" when there is none. May be empty.
    std::function<std::string()> HelpDocument = {};
    // Started for the tray while no tray holds the icon, the window is shown
    // after this many milliseconds unless a tray has come. 0: it stays hidden.
    int TrayGraceMs = 0;
    // Runs a call after this many milliseconds, from the event loop. Empty:
    // at once (where no event loop runs, as on the settings file alone).
    HotKeyBindings::Later Later = {};
    // How long a change waits for the desktop's answer about a new key
    // before it is saved without it (the desktop may be asking the user).
    int AnswerWaitMs = 5000;
    // Where a notice also goes, when Vantroo has a terminal (may be empty).
    std::function<void(const std::string&)> Log = {};
    // Takes a focused Open or Save dialog to a folder; null where there is none.
    IFileDialogSwitcher* FileDialogs = nullptr;
};

class MainController {
public:
    explicit MainController(MainControllerServices services);
    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

    // The views are attached once the widgets exist.
    void AttachViews(IShortcutListView* list, IShortcutDialog* dialog);
    // The main window attaches itself while it exists.
    void AttachMainWindow(IMainWindowView* form) { FPresence.Attach(form); }

    // At start: the options and the shortcuts from the settings file, the
    // keys asked for (their answers come later), the list, the first page
    // and the check boxes.
    void Start();
    void ShowAtStart(bool showMainWindow) { FPresence.ShowAtStart(showMainWindow); }
    void TrayGraceEnded() { FPresence.TrayGraceEnded(); }
    void TrayRestarted() { FPresence.TrayRestarted(FEnd.Finished()); }
    bool ShowForAnotherStart() { return FPresence.ShowForAnotherStart(); }

    // The end (see SessionEnd).
    bool CloseMainWindow() { return FEnd.Close(); }
    bool SaveAndRelease() { return FEnd.SaveAndRelease(); }
    std::string EndSession() { return FEnd.EndOfSession(); }
    // Vantroo never holds up the end of the session: it ends without asking,
    // and saves in EndSession.
    bool SessionMayEnd() const { return true; }
    bool Finished() const { return FEnd.Finished(); }

    // Settings file: one read for both.
    void LoadOptions();
    // The stored shortcuts into the table, their keys not asked for yet.
    void LoadShortcuts();
    // The error text when the file was there but could not be read at the
    // last load ("" otherwise): nothing is saved over it meanwhile.
    const std::string& SettingsReadError() const { return FSettingsReadError; }
    // Saves; what another program changed in the file meanwhile comes into
    // the table and the options. Throws VantrooError.
    void SaveSettings();
    // Save without any dialog: the error message is returned ("" on success).
    std::string SaveSettingsQuietly();
    const Options& CurrentOptions() const { return FOptions; }
    void SetOptions(const Options& options) { FOptions = options; }

    // Table and folders.
    const ShortcutTable& Shortcuts() const { return FShortcuts; }
    // Adds a shortcut and asks for its key, whose answer comes later; false
    // when another shortcut holds the key already.
    bool AddShortcut(const std::string& path, ShortcutCode key);
    // A press of a shortcut's key: its folder opens; while the dialog
    // records a key, the key goes into the dialog instead.
    void ShortcutHotKey(FolderShortcut& shortcut);
    // activationToken: the desktop's token that came with a hot key's press.
    // fromTrayMenu: chosen from the tray menu, which acts on the window that
    // had the focus when the menu opened.
    void OpenFolder(const std::string& path, const std::string& activationToken = {}, bool fromTrayMenu = false);
    // Asks the desktop again for every key not bound (the user's word).
    void BindKeysAgain() { FBindings.AskAgain(); }

    // List view and tray menu.
    void RefreshShortcutList();
    std::string RowText(int index) const;
    void ListSelectionChanged();
    // The tray menu as it opens. The folders' paths are kept until the next
    // opening: a chosen item opens the path it showed, whatever the table
    // has become meanwhile.
    std::vector<TrayMenuItem> TrayMenuAboutToShow();
    // The user chose the item with this id from the menu opened last.
    void TrayItemChosen(unsigned id);

    // The main window's buttons and check boxes.
    void HideToTray() { FPresence.HideToTray(); }
    void Exit();  // Exit: asks first when ConfirmExit is on
    void OpenHelp();
    // A link of the about page; true when it was opened.
    bool OpenAboutLink(AboutLink link);
    // Each stores its check box's state into its flag, in memory only: the
    // flag reaches the settings file at the next save.
    void SetWarnWeakKey(bool checked) { FOptions.WarnWeakKey = checked; }
    void SetConfirmExit(bool checked) { FOptions.ConfirmExit = checked; }
    void SetDoubleClickEdits(bool checked) { FOptions.DoubleClickEdits = checked; }
    void SetRunAtStartup(bool checked) { FOptions.RunAtStartup = checked; }
    void SetSwitchFileDialogs(bool checked) { FOptions.SwitchFileDialogs = checked; }
    void CyclePage(bool backwards) { FPresence.CyclePage(backwards); }

    // The tray icon and the fixed items of its menu.
    void ShowFromTray() { FPresence.ShowFromTray(); }
    void ShowShortcutsPage() { FPresence.ShowOnPage(MainPage::Shortcuts); }
    void ShowOptionsPage() { FPresence.ShowOnPage(MainPage::Options); }
    void ShowAboutPage() { FPresence.ShowOnPage(MainPage::About); }
    void ExitFromTrayMenu() { CloseMainWindow(); }

    // The dialog's commands; it serves one at a time.
    void NewShortcut() { FDialogCommands.CreateShortcut(""); }
    void CreateShortcut(const std::string& initialPath) { FDialogCommands.CreateShortcut(initialPath); }
    void EditSelected() { FDialogCommands.EditSelected(); }
    void DeleteSelected() { FDialogCommands.DeleteSelected(); }
    void ActivateSelected() { FDialogCommands.ActivateSelected(FOptions.DoubleClickEdits); }
    // A request from another program; done runs when its New command has
    // ended (never when the request is dropped because Vantroo is ending).
    // callerWaits (may be empty): false when the sender has given up by the
    // time the request's turn comes, and then nothing is shown.
    RequestAnswer NewShortcutRequest(const std::string& path, std::function<void()> done,
                                     std::function<bool()> callerWaits = {});
    bool DialogBusy() const { return FDialogCommands.Busy(); }
    // A command from the command line (--list, --add, --remove), at once,
    // whatever the dialog is doing; reply gets its answer (see LineCommands).
    void RunShortcutCommand(const ShortcutCommand& command, LineCommands::Reply reply);
    // Vantroo is ending: waiting requests are dropped and no command starts
    // or goes on any more.
    void EndCommands() { FDialogCommands.End(); }

private:
    ShortcutContext Context();
    void RefreshKeepingSelection(const FolderShortcut* selected);
    const FolderShortcut* SelectedShortcut() const;
    void TellNotBound(const std::vector<const FolderShortcut*>& notBound, bool atStart);
    // A notice that needs no answer: a tray notification where the tray
    // shows one, and the status line.
    void Tell(const std::string& text);
    // A save merged another program's changes: the table takes the entries
    // it wrote. saved: what the table gave, position for position.
    void TakeWrittenShortcuts(const std::vector<StoredShortcut>& saved, const std::vector<StoredShortcut>& written);
    void ShowStatus();

    MainControllerServices FServices;
    SettingsKeeper FSettings;
    Options FOptions;
    ShortcutTable FShortcuts;
    HotKeyBindings FBindings;
    WindowPresence FPresence;
    DialogCommands FDialogCommands;
    LineCommands FLineCommands;
    SessionEnd FEnd;
    IShortcutListView* FList = nullptr;
    std::vector<std::string> FTrayMenuFolders;  // of the menu opened last
    std::string FStatusNotice;  // the last notice, for the status line
    // The file as the last load read it, until LoadShortcuts takes its list.
    std::optional<SettingsRead> FLoaded;
    std::string FSettingsReadError;
};

}  // namespace vantroo
