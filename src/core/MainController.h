#pragma once
// The main window's logic without the window: the New, Edit, Delete and
// double-click commands, opening folders, and the window's creation and
// close. The widgets of each platform forward to it.

#include <functional>
#include <string>
#include <vector>

#include "core/CommandQueue.h"
#include "core/Services.h"
#include "core/SettingsFile.h"
#include "core/ShortcutCommand.h"
#include "core/ShortcutTable.h"
#include "core/ShortcutText.h"
#include "core/Texts.h"
#include "core/TrayMenu.h"
#include "core/Views.h"

namespace vantroo {

// The page the main window shows until the user or the tray menu picks another.
inline constexpr MainPage kFirstPage = MainPage::About;

// The answer to a request from another program.
enum class RequestAnswer {
    NotTaken,  // Vantroo is ending: the request is dropped
    Done,      // its New command ran and has ended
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
    std::function<std::string()> HelpDocument;
    // Started for the tray while no tray holds the icon, the window is shown
    // after this many milliseconds unless a tray has come (at login the panel
    // may start after Vantroo). 0: it stays hidden, where the platform has
    // another way to bring it up.
    int TrayGraceMs = 0;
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
    void AttachMainWindow(IMainWindowView* form) { FForm = form; }

    // Creation: LoadOptions, LoadShortcuts, RefreshShortcutList, the first
    // page and the check boxes from the loaded flags.
    void FormCreate();
    // Once loading has ended: the tray icon, then the window or the tray
    // alone, with the platform's grace for a tray that comes late.
    void ShowAtStart(bool showMainWindow);
    void TrayGraceEnded();
    // The tray came back without Vantroo's icon (the taskbar or panel
    // started anew): the icon goes in again while Vantroo runs.
    void TrayRestarted();
    // Another start asks for the window. With a tray icon to point at, the
    // other start points at it instead (false); else the window is shown.
    bool ShowForAnotherStart();
    // The close path of every normal end (Exit, the tray menu's exit, a close
    // request from the system): FormClose, then the application ends. False
    // when the save failed: Vantroo keeps running. True, doing nothing, once
    // Vantroo has ended.
    bool CloseMainWindow();
    // Close: saves, then frees every binding. False (error shown, nothing
    // freed) when the save failed: Vantroo then keeps running.
    bool FormClose();
    // The desktop session ends: no command goes on, and the settings are
    // saved without any dialog (the error is returned, "" on success).
    // Once FormClose or EndSession has run, nothing is saved again.
    std::string EndSession();
    // Vantroo never holds up the end of the session: it ends without asking,
    // and saves in EndSession.
    bool SessionMayEnd() const { return true; }
    bool Finished() const { return FFinished; }

    // Settings file.
    void LoadOptions();
    void LoadShortcuts();
    void SaveSettings();  // throws VantrooError
    // Save without any dialog: the error message is returned ("" on success).
    std::string SaveSettingsQuietly();
    const Options& CurrentOptions() const { return FOptions; }
    void SetOptions(const Options& options) { FOptions = options; }

    // Table and folders.
    bool AddShortcut(const std::string& path, ShortcutCode key);
    // The message for key, refused just now: with its holder where the
    // desktop tells. except: the binding that asked (Edit), or null.
    std::string RefusalMessage(ShortcutCode key, const FolderHotKey* except = nullptr);
    void ShortcutHotKey(FolderHotKey* sender);
    // activationToken: the desktop's token that came with a hot key's press.
    // fromTrayMenu: chosen from the tray menu, which acts on the window that
    // had the focus when the menu opened.
    void OpenFolder(const std::string& path, const std::string& activationToken = {}, bool fromTrayMenu = false);
    const ShortcutTable& Shortcuts() const { return FShortcuts; }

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
    void HideToTray();  // Tray: hidden, or minimised while no tray could bring it back
    void Exit();  // Exit: asks first when ConfirmExit is on
    void OpenHelp();  // Help
    // A link of the about page; true when it was opened.
    bool OpenAboutLink(AboutLink link);
    // Each stores its check box's state into its flag, in memory only: the
    // flag reaches the settings file at the next save.
    void SetWarnWeakKey(bool checked);
    void SetConfirmExit(bool checked);
    void SetDoubleClickEdits(bool checked);
    void SetRunAtStartup(bool checked);
    void SetSwitchFileDialogs(bool checked);
    // The keyboard's page switch: the next page, or the previous one, round
    // the tabs.
    void CyclePage(bool backwards);

    // The tray icon and the fixed items of its menu.
    void ShowFromTray();
    void ShowShortcutsPage();
    void ShowOptionsPage();
    void ShowAboutPage();
    void ExitFromTrayMenu() { CloseMainWindow(); }

    // Commands. The dialog serves one at a time (see CommandQueue).
    void NewShortcut();
    void CreateShortcut(const std::string& initialPath);
    void EditSelected();
    void DeleteSelected();
    void ActivateSelected();
    // A request from another program; done runs when its New command has
    // ended (never when the request is dropped because Vantroo is ending).
    RequestAnswer NewShortcutRequest(const std::string& path, std::function<void()> done);
    bool DialogBusy() const { return FCommands.Busy(); }
    // A command from the command line (--list, --add, --remove). It runs at
    // once, whatever the dialog is doing: the same checks as the dialog's,
    // with Force for the questions' Yes; a change is saved as New and
    // Delete save it, and undone when the save fails, so that the table
    // always matches the file the caller is told about.
    ShortcutCommandAnswer RunShortcutCommand(const ShortcutCommand& command);
    // Vantroo is ending: waiting requests are dropped and no command starts
    // or goes on any more.
    void EndCommands() { FCommands.End(); }

private:
    std::unique_ptr<FolderHotKey> NewBinding(const std::string& path);
    void SetFlag(bool Options::*flag, bool checked);
    void ShowOnPage(MainPage page);
    void SetDialogFolder(const std::string& folder);
    std::string DialogFolder() const;
    bool AnswerPassesChecks();
    bool TrySaveSettings();
    ShortcutCommandAnswer AddFromCommand(const ShortcutCommand& command);
    ShortcutCommandAnswer RemoveFromCommand(const ShortcutCommand& command);
    // The code of a command's key text, or the answer that refuses it.
    std::optional<ShortcutCode> CommandKey(const ShortcutCommand& command, ShortcutCommandAnswer* refusal) const;
    // Rebuilds the list with selected (may be null) still selected.
    void RefreshKeepingSelection(const FolderHotKey* selected);
    const FolderHotKey* SelectedBinding() const;
    void DoCreateShortcut(const std::string& initialPath);
    void DoEdit();
    // After a nested loop (the dialog, a message, a question) returns:
    // Vantroo may have begun to end in it, and then the command stops.
    bool MayGoOn() const { return !FCommands.Ended(); }

    MainControllerServices FServices;
    SettingsFile FSettings;
    Options FOptions;
    ShortcutTable FShortcuts;
    IShortcutListView* FList = nullptr;
    IShortcutDialog* FDialog = nullptr;
    IMainWindowView* FForm = nullptr;
    // The folder given to the dialog, and what the dialog gives back for it
    // untouched: a path that is no valid text in the toolkit's encoding
    // comes back as it was set as long as the user leaves it alone.
    std::string FFolderSet;
    std::string FFolderSetEcho;
    std::vector<std::string> FTrayMenuFolders;  // of the menu opened last
    CommandQueue FCommands;
    // Edit's new key while the system is asked for it: a save meanwhile (the
    // end of the session, Exit) keeps the key in force.
    PendingKey FPendingKey;
    bool FFinished = false;
    bool FTrayIconWanted = false;  // from the start until the end
};

}  // namespace vantroo
