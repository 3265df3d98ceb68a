#include "core/MainController.h"

#include <algorithm>
#include <map>

#include "core/ShortcutRules.h"

namespace vantroo {

std::string ErrorReportText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

bool IFolderShell::SameFolder(const std::string& a, const std::string& b) const
{
    auto trimmed = [](std::string_view path) {
        while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
            path.remove_suffix(1);
        return path;
    };
    return trimmed(a) == trimmed(b);
}

namespace {

MainControllerServices WithDefaults(MainControllerServices services)
{
    if (!services.Later)
        services.Later = [](int, std::function<void()> call) { call(); };
    return services;
}

}  // namespace

MainController::MainController(MainControllerServices services)
    : FServices(WithDefaults(std::move(services))),
      FSettings(FServices.Storage, FServices.SettingsPath, FServices.StartupEntry),
      FShortcuts(FServices.Compare),
      FBindings(FServices.Registrar, FShortcuts, FServices.Later),
      FPresence(FServices.TrayGraceMs),
      FDialogCommands(Context()),
      FLineCommands(Context()),
      FEnd(SessionEnd::Steps{
          [this] { return SaveSettingsQuietly(); },
          [this](const std::string& error) { FServices.Messages.ShowError(error); },
          [this] { EndCommands(); },
          [this] {
              FBindings.Release();
              FShortcuts.Clear();
          },
          [this] { FPresence.RemoveTrayIcon(); },
          [this] {
              if (FPresence.Form())
                  FPresence.Form()->EndApplication();
          }})
{
    FBindings.SetHandlers([this](FolderShortcut& shortcut) { ShortcutHotKey(shortcut); },
                          [this] { RefreshKeepingSelection(SelectedShortcut()); },
                          [this](const std::vector<const FolderShortcut*>& notBound, bool atStart) {
                              TellNotBound(notBound, atStart);
                          });
    FDialogCommands.SetKeyInForceKeeper(
        [this](const FolderShortcut* shortcut, ShortcutCode key) { FSettings.KeepKeyInForce(shortcut, key); });
    FLineCommands.SetSelection([this] { return SelectedShortcut(); });
    FBindings.SetLongWait(FServices.AnswerWaitMs);
}

ShortcutContext MainController::Context()
{
    return ShortcutContext{FShortcuts,
                           FBindings,
                           FOptions,
                           FServices.Shell,
                           FServices.Messages,
                           FServices.KeyLabels,
                           FServices.AnswerWaitMs,
                           [this] { RefreshShortcutList(); },
                           [this](const FolderShortcut* selected) { RefreshKeepingSelection(selected); },
                           [this] { return SaveSettingsQuietly(); },
                           [this](const std::string& folder) { OpenFolder(folder); }};
}

void MainController::AttachViews(IShortcutListView* list, IShortcutDialog* dialog)
{
    FList = list;
    FDialogCommands.AttachViews(list, dialog);
}

void MainController::Start()
{
    LoadOptions();
    LoadShortcuts();
    FBindings.Bind();
    RefreshShortcutList();
    if (IMainWindowView* form = FPresence.Form()) {
        form->SetActivePage(kFirstPage);
        form->SetOptionChecks(FOptions);
    }
    // Told once the window or the tray icon is there, from the event loop.
    if (!FSettingsReadError.empty() && FServices.Later)
        FServices.Later(0, [this, text = UnreadableAtStartText(FSettingsReadError)] { Tell(text); });
}

// ---- settings file -------------------------------------------------------

void MainController::LoadOptions()
{
    FLoaded = FSettings.Load();
    FSettingsReadError = FLoaded->Error;
    FOptions = FLoaded->Options;
}

void MainController::LoadShortcuts()
{
    if (!FLoaded)
        LoadOptions();
    std::vector<std::unique_ptr<FolderShortcut>> loaded;
    for (const StoredShortcut& stored : FLoaded->Shortcuts)
        loaded.push_back(std::make_unique<FolderShortcut>(stored.Path, stored.Key));
    FLoaded.reset();
    FShortcuts.AddAll(std::move(loaded));
}

void MainController::SaveSettings()
{
    const std::vector<StoredShortcut> saved = FSettings.Stored(FShortcuts);
    const StoredSettings written = FSettings.Save(FOptions, FShortcuts);
    if (written.Options != FOptions) {
        FOptions = written.Options;
        if (IMainWindowView* form = FPresence.Form())
            form->SetOptionChecks(FOptions);
    }
    // The next save merges against what this one wrote: a table left without
    // the entries another program added would delete them from the file then.
    if (written.Shortcuts != saved)
        TakeWrittenShortcuts(saved, written.Shortcuts);
}

std::string MainController::SaveSettingsQuietly()
{
    try {
        SaveSettings();
        return {};
    } catch (const VantrooError& error) {
        return error.what();
    }
}

void MainController::TakeWrittenShortcuts(const std::vector<StoredShortcut>& saved,
                                          const std::vector<StoredShortcut>& written)
{
    const FolderShortcut* selected = SelectedShortcut();
    // Each written entry takes an equal one of the table; the rest of the
    // table goes, and the rest of what was written comes in as loading
    // brings it.
    std::map<std::pair<std::string, ShortcutCode>, std::vector<int>> rows;
    for (int i = int(saved.size()) - 1; i >= 0; --i)
        rows[{saved[std::size_t(i)].Path, saved[std::size_t(i)].Key}].push_back(i);
    std::vector<StoredShortcut> added;
    for (const StoredShortcut& entry : written) {
        auto& equal = rows[{entry.Path, entry.Key}];
        if (equal.empty())
            added.push_back(entry);
        else
            equal.pop_back();
    }
    std::vector<int> gone;
    for (const auto& [entry, left] : rows)
        gone.insert(gone.end(), left.begin(), left.end());
    std::sort(gone.rbegin(), gone.rend());
    for (const int row : gone) {
        const FolderShortcut* shortcut = &FShortcuts[row];
        if (shortcut == selected)
            selected = nullptr;
        if (shortcut == FSettings.KeyInForceOf())
            FSettings.KeepKeyInForce(nullptr, 0);
        FShortcuts.Delete(row);
    }
    std::vector<std::unique_ptr<FolderShortcut>> entries;
    for (const StoredShortcut& entry : added)
        entries.push_back(std::make_unique<FolderShortcut>(entry.Path, entry.Key));
    FShortcuts.AddAll(std::move(entries));
    FBindings.Bind();
    RefreshKeepingSelection(selected);
}

// ---- table and folders ---------------------------------------------------

bool MainController::AddShortcut(const std::string& path, ShortcutCode key)
{
    if (KeyHolder(FShortcuts, key))
        return false;
    FShortcuts.Add(std::make_unique<FolderShortcut>(path, key));
    FBindings.Bind();
    return true;
}

void MainController::ShortcutHotKey(FolderShortcut& shortcut)
{
    // The user is choosing a key: one of Vantroo's own goes into the field,
    // so the dialog can say who holds it.
    if (IShortcutDialog* dialog = FDialogCommands.Dialog(); dialog && dialog->RecordsKey()) {
        dialog->RecordKey(shortcut.Key());
        return;
    }
    // Copied: a missing folder's message runs a modal loop, in which the
    // shortcut may be deleted.
    const std::string path = shortcut.Folder();
    OpenFolder(path, FBindings.PressActivationToken());
}

void MainController::OpenFolder(const std::string& path, const std::string& activationToken, bool fromTrayMenu)
{
    if (!FServices.Shell.IsFolder(path)) {
        FServices.Messages.ShowMessage(MissingFolderText(path));
        return;
    }
    // In another program's Open or Save dialog the folder is shown there.
    if (IFileDialogSwitcher* dialogs = FOptions.SwitchFileDialogs ? FServices.FileDialogs : nullptr;
        dialogs && (fromTrayMenu ? dialogs->TakeRememberedDialogTo(path) : dialogs->TakeFocusedDialogTo(path)))
        return;
    FServices.Shell.Explore(path, activationToken);
}

void MainController::TellNotBound(const std::vector<const FolderShortcut*>& notBound, bool atStart)
{
    std::vector<LostKey> keys;
    for (const FolderShortcut* shortcut : notBound)
        keys.push_back({shortcut->Key(), shortcut->Answer() ? shortcut->Answer()->Holder : HotKeyHolder{}});
    Tell(atStart ? NotBoundAtStartText(keys, FServices.KeyLabels) : LostKeysText(keys, FServices.KeyLabels));
}

void MainController::Tell(const std::string& text)
{
    if (FServices.Log)
        FServices.Log(text);
    // Never a modal box: at an unattended autostart nobody would answer it.
    // The status line keeps it for when the window is opened: a tray's
    // notification goes by itself.
    FPresence.Notify(text);
    FStatusNotice = text;
    RefreshKeepingSelection(SelectedShortcut());
}

// ---- list view and tray menu ---------------------------------------------

std::string MainController::RowText(int index) const
{
    return ShortcutRowText(FShortcuts, index, FServices.KeyLabels);
}

void MainController::ShowStatus()
{
    // A notice (keys not bound, a file not read) says more than an empty list.
    if (!FStatusNotice.empty())
        FList->SetStatusText(FStatusNotice);
    else if (FShortcuts.Empty())
        FList->SetStatusText(kNoShortcutsStatus);
    else if (FBindings.SomeKeyWaitsLong() && FBindings.AsksForApproval())
        FList->SetStatusText(kAwaitingApprovalStatus);
    else
        FList->SetStatusText("");
}

void MainController::RefreshShortcutList()
{
    if (!FList)
        return;
    int selected = FList->SelectedIndex();
    ShowStatus();
    if (FShortcuts.Empty()) {
        FList->SetRows({});
        FList->SetEditDeleteEnabled(false);
        return;
    }
    FList->SetRows(ShortcutRows(FShortcuts, FServices.KeyLabels));
    selected = std::min(selected, FShortcuts.Count() - 1);
    FList->SetSelectedIndex(selected);
    FList->SetEditDeleteEnabled(FList->SelectedIndex() >= 0);
}

void MainController::ListSelectionChanged()
{
    if (FList)
        FList->SetEditDeleteEnabled(FList->SelectedIndex() >= 0);
}

const FolderShortcut* MainController::SelectedShortcut() const
{
    const int selected = FList ? FList->SelectedIndex() : -1;
    return selected >= 0 && selected < FShortcuts.Count() ? &FShortcuts[selected] : nullptr;
}

void MainController::RefreshKeepingSelection(const FolderShortcut* selected)
{
    RefreshShortcutList();
    if (!FList || FShortcuts.Empty())
        return;
    FList->SetSelectedIndex(selected ? FShortcuts.IndexOf(selected) : -1);
    ListSelectionChanged();
}

std::vector<TrayMenuItem> MainController::TrayMenuAboutToShow()
{
    // Before the menu takes the focus: its folders go to a dialog focused now.
    if (FOptions.SwitchFileDialogs && FServices.FileDialogs)
        FServices.FileDialogs->RememberFocusedDialog();
    const std::vector<TrayFolderItem> folders = TrayFolderItems(FShortcuts, FServices.KeyLabels);
    FTrayMenuFolders.clear();
    for (const TrayFolderItem& folder : folders)
        FTrayMenuFolders.push_back(folder.Path);
    bool someNotBound = false;
    for (int i = 0; i < FShortcuts.Count(); ++i)
        someNotBound = someNotBound || FShortcuts[i].Status() == KeyStatus::NotBound;
    return TrayMenuItems(folders, someNotBound && FBindings.AsksForApproval());
}

void MainController::TrayItemChosen(unsigned id)
{
    switch (id) {
    case kTrayShowShortcuts: ShowShortcutsPage(); return;
    case kTrayShowOptions: ShowOptionsPage(); return;
    case kTrayShowAbout: ShowAboutPage(); return;
    case kTrayHelp: OpenHelp(); return;
    case kTrayExit: ExitFromTrayMenu(); return;
    case kTrayBindKeysAgain: BindKeysAgain(); return;
    }
    if (id >= kTrayFirstFolder && id - kTrayFirstFolder < FTrayMenuFolders.size()) {
        // Copied: a missing folder's message runs a modal loop, in which
        // the menu may open again.
        const std::string path = FTrayMenuFolders[id - kTrayFirstFolder];
        OpenFolder(path, {}, true);
    }
}

// ---- main window ---------------------------------------------------------

void MainController::Exit()
{
    if (FOptions.ConfirmExit && !FServices.Messages.AskYesNo(kExitQuestionCaption, kExitQuestion))
        return;
    CloseMainWindow();
}

void MainController::OpenHelp()
{
    const std::string document = FServices.HelpDocument ? FServices.HelpDocument() : std::string();
    // Nothing to open is no error either: Vantroo reports nothing about help.
    if (!document.empty())
        FServices.Shell.OpenDocument(document);
}

bool MainController::OpenAboutLink(AboutLink link)
{
    return FServices.Shell.OpenAddress(link == AboutLink::WebSite ? kWebSiteAddress : kEmailAddress);
}

// ---- requests and the command line ----------------------------------------

RequestAnswer MainController::NewShortcutRequest(const std::string& path, std::function<void()> done,
                                                 std::function<bool()> callerWaits)
{
    if (Finished() || FDialogCommands.Ended())
        return RequestAnswer::NotTaken;
    const bool waits = FDialogCommands.Busy();
    FDialogCommands.CreateShortcut(path, std::move(done), std::move(callerWaits));
    return waits ? RequestAnswer::Queued : RequestAnswer::Done;
}

void MainController::RunShortcutCommand(const ShortcutCommand& command, LineCommands::Reply reply)
{
    if (Finished() || FDialogCommands.Ended())
        return reply({1, "", kVantrooEnding});
    FLineCommands.Run(command, std::move(reply));
}

}  // namespace vantroo
