#include "core/MainController.h"

#include <algorithm>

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

MainController::MainController(MainControllerServices services)
    : FServices(std::move(services)),
      FSettings(FServices.Storage, FServices.SettingsPath),
      FShortcuts(FServices.Compare)
{
}

void MainController::AttachViews(IShortcutListView* list, IShortcutDialog* dialog)
{
    FList = list;
    FDialog = dialog;
}

void MainController::FormCreate()
{
    LoadOptions();
    LoadShortcuts();
    RefreshShortcutList();
    if (FForm) {
        FForm->SetActivePage(kFirstPage);
        FForm->SetOptionChecks(FOptions);
    }
}

void MainController::ShowAtStart(bool showMainWindow)
{
    if (!FForm)
        return;
    // Loading has ended: the icon goes into the tray, shown or not the window.
    FTrayIconWanted = true;
    FForm->ShowTrayIcon();
    if (showMainWindow)
        FForm->ShowMainWindow();
    else if (FServices.TrayGraceMs > 0 && !FForm->TrayIconShown())
        FForm->StartTrayGrace(FServices.TrayGraceMs);
}

void MainController::TrayGraceEnded()
{
    if (FForm && !FForm->MainWindowVisible() && !FForm->TrayIconShown())
        FForm->ShowMainWindow();
}

void MainController::TrayRestarted()
{
    if (FForm && FTrayIconWanted && !FFinished)
        FForm->ShowTrayIcon();
}

bool MainController::ShowForAnotherStart()
{
    if (!FForm || FForm->TrayIconShown())
        return false;
    FForm->ShowMainWindow();
    return true;
}

bool MainController::CloseMainWindow()
{
    if (FFinished)
        return true;
    if (!FormClose())
        return false;
    if (FForm)
        FForm->EndApplication();
    return true;
}

bool MainController::FormClose()
{
    if (FFinished)
        return true;
    if (!TrySaveSettings())
        return false;
    FFinished = true;
    EndCommands();
    FShortcuts.Clear();
    return true;
}

std::string MainController::EndSession()
{
    if (FFinished)
        return {};
    FFinished = true;
    // First, as the system may end Vantroo any moment now: an icon left
    // behind would stay in the tray until the mouse passes over it.
    if (FForm)
        FForm->RemoveTrayIcon();
    EndCommands();
    return SaveSettingsQuietly();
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

// ---- settings file -------------------------------------------------------

void MainController::LoadOptions()
{
    FOptions = FSettings.ReadOptions();
}

void MainController::LoadShortcuts()
{
    const std::vector<StoredShortcut> shortcuts = FSettings.ReadShortcuts();
    std::vector<HotKeyCombination> combinations;
    for (const StoredShortcut& stored : shortcuts)
        combinations.push_back(CombinationOf(stored.Key));
    FServices.Registrar.Expect(combinations);
    std::vector<std::unique_ptr<FolderHotKey>> loaded;
    for (const StoredShortcut& stored : shortcuts) {
        auto binding = NewBinding(stored.Path);
        binding->SetKey(stored.Key);
        // Enabled whatever the code: a refused key stays in the table,
        // unregistered, and is written back unchanged.
        binding->SetEnabled(true);
        loaded.push_back(std::move(binding));
    }
    FShortcuts.AddAll(std::move(loaded));
}

void MainController::SaveSettings()
{
    FSettings.Write(FOptions, FShortcuts, FPendingKey);
    if (FOptions.RunAtStartup)
        FServices.StartupEntry.Write();
    else
        FServices.StartupEntry.Remove();
}

bool MainController::TrySaveSettings()
{
    try {
        SaveSettings();
        return true;
    } catch (const VantrooError& error) {
        FServices.Messages.ShowError(error.what());
        return false;
    }
}

// ---- table and folders ---------------------------------------------------

std::unique_ptr<FolderHotKey> MainController::NewBinding(const std::string& path)
{
    auto binding = std::make_unique<FolderHotKey>(FServices.Registrar);
    binding->SetData(path);
    binding->SetOnHotKey([this](FolderHotKey* sender) { ShortcutHotKey(sender); });
    return binding;
}

bool MainController::AddShortcut(const std::string& path, ShortcutCode key)
{
    auto binding = NewBinding(path);
    binding->SetEnabled(key != 0);
    binding->SetKey(key);
    // Vantroo may have begun to end while the system was asked: the binding
    // is then freed here, which withdraws what it got.
    if (!MayGoOn() || (!binding->Registered() && key != 0))
        return false;
    FShortcuts.Add(std::move(binding));
    return true;
}

std::string MainController::RefusalMessage(ShortcutCode key, const FolderHotKey* except)
{
    const HotKeyCombination combination = CombinationOf(key);
    // Held by another of Vantroo's own shortcuts: the desktop can tell no more.
    for (int i = 0; i < FShortcuts.Count(); ++i) {
        const FolderHotKey& other = FShortcuts[i];
        if (&other != except && other.Registered() && CombinationOf(other.Key()) == combination)
            return kUnableToRegister;
    }
    return RefusalText(key, FServices.Registrar.Holder(combination), FServices.KeyLabels);
}

void MainController::ShortcutHotKey(FolderHotKey* sender)
{
    // Copied: the message below runs a nested event loop in which the
    // binding may be deleted.
    const std::string path = sender->Data();
    OpenFolder(path, FServices.Registrar.PressActivationToken());
}

void MainController::OpenFolder(const std::string& path, const std::string& activationToken, bool fromTrayMenu)
{
    if (FServices.Shell.IsFolder(path)) {
        // In another program's Open or Save dialog the folder is shown there.
        if (IFileDialogSwitcher* dialogs = FOptions.SwitchFileDialogs ? FServices.FileDialogs : nullptr;
            dialogs && (fromTrayMenu ? dialogs->TakeRememberedDialogTo(path) : dialogs->TakeFocusedDialogTo(path)))
            return;
        FServices.Shell.Explore(path, activationToken);
        return;
    }
    FServices.Messages.ShowMessage(MissingFolderText(path));
}

// ---- list view and tray menu ---------------------------------------------

std::string MainController::RowText(int index) const
{
    return ShortcutRowText(FShortcuts, index, FServices.KeyLabels);
}

void MainController::RefreshShortcutList()
{
    if (!FList)
        return;
    int selected = FList->SelectedIndex();
    if (FShortcuts.Empty()) {
        FList->SetRows({});
        FList->SetStatusText(kNoShortcutsStatus);
        FList->SetEditDeleteEnabled(false);
        return;
    }
    FList->SetStatusText("");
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

std::vector<TrayMenuItem> MainController::TrayMenuAboutToShow()
{
    // Before the menu takes the focus: its folders go to a dialog focused now.
    if (FOptions.SwitchFileDialogs && FServices.FileDialogs)
        FServices.FileDialogs->RememberFocusedDialog();
    const std::vector<TrayFolderItem> folders = TrayFolderItems(FShortcuts, FServices.KeyLabels);
    FTrayMenuFolders.clear();
    for (const TrayFolderItem& folder : folders)
        FTrayMenuFolders.push_back(folder.Path);
    return TrayMenuItems(folders);
}

void MainController::TrayItemChosen(unsigned id)
{
    switch (id) {
    case kTrayShowShortcuts: ShowShortcutsPage(); return;
    case kTrayShowOptions: ShowOptionsPage(); return;
    case kTrayShowAbout: ShowAboutPage(); return;
    case kTrayHelp: OpenHelp(); return;
    case kTrayExit: ExitFromTrayMenu(); return;
    }
    if (id >= kTrayFirstFolder && id - kTrayFirstFolder < FTrayMenuFolders.size()) {
        // Copied: a missing folder's message runs a nested loop, in which
        // the menu may open again.
        const std::string path = FTrayMenuFolders[id - kTrayFirstFolder];
        OpenFolder(path, {}, true);
    }
}

// ---- main window and tray ------------------------------------------------

void MainController::HideToTray()
{
    if (!FForm)
        return;
    // Without a tray a hidden window could not be brought back.
    if (FForm->TrayIconShown())
        FForm->HideMainWindow();
    else
        FForm->MinimizeMainWindow();
}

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

void MainController::SetFlag(bool Options::*flag, bool checked)
{
    FOptions.*flag = checked;
}

void MainController::SetWarnWeakKey(bool checked) { SetFlag(&Options::WarnWeakKey, checked); }
void MainController::SetConfirmExit(bool checked) { SetFlag(&Options::ConfirmExit, checked); }
void MainController::SetDoubleClickEdits(bool checked) { SetFlag(&Options::DoubleClickEdits, checked); }
void MainController::SetRunAtStartup(bool checked) { SetFlag(&Options::RunAtStartup, checked); }
void MainController::SetSwitchFileDialogs(bool checked) { SetFlag(&Options::SwitchFileDialogs, checked); }

void MainController::CyclePage(bool backwards)
{
    if (!FForm)
        return;
    const int step = backwards ? kMainPageCount - 1 : 1;
    FForm->SetActivePage(MainPage((int(FForm->ActivePage()) + step) % kMainPageCount));
}

void MainController::ShowFromTray()
{
    if (!FForm)
        return;
    FForm->ShowMainWindow();
    // The shortcut dialog, when open, is where the user was last.
    FForm->BringLastActiveForward();
}

void MainController::ShowOnPage(MainPage page)
{
    if (!FForm)
        return;
    FForm->SetActivePage(page);
    FForm->ShowMainWindow();
}

void MainController::ShowShortcutsPage() { ShowOnPage(MainPage::Shortcuts); }
void MainController::ShowOptionsPage() { ShowOnPage(MainPage::Options); }
void MainController::ShowAboutPage() { ShowOnPage(MainPage::About); }

// ---- commands ------------------------------------------------------------

void MainController::SetDialogFolder(const std::string& folder)
{
    FDialog->SetFolder(folder);
    FFolderSet = folder;
    FFolderSetEcho = FDialog->Folder();
}

std::string MainController::DialogFolder() const
{
    std::string folder = FDialog->Folder();
    return folder == FFolderSetEcho ? FFolderSet : folder;
}

bool MainController::AnswerPassesChecks()
{
    const std::string folder = DialogFolder();
    if (folder.empty()) {
        FServices.Messages.ShowMessage(kMustDefineFolder);
        return false;
    }
    const ShortcutCode key = FDialog->Key();
    if (FOptions.WarnWeakKey && key != 0 && ShortCutToKey(key).Modifiers.Count() < 2 &&
        (!FServices.Messages.AskYesNo(kWeakKeyCaption, kWeakKeyWarning) || !MayGoOn()))
        return false;
    if (!FServices.Shell.IsFolder(folder) &&
        !FServices.Messages.AskYesNo(kFolderWarningCaption, kFolderWarning))
        return false;
    return MayGoOn();
}

void MainController::NewShortcut()
{
    CreateShortcut("");
}

void MainController::CreateShortcut(const std::string& initialPath)
{
    FCommands.Run([this, initialPath] { DoCreateShortcut(initialPath); });
}

RequestAnswer MainController::NewShortcutRequest(const std::string& path, std::function<void()> done)
{
    if (FFinished || FCommands.Ended())
        return RequestAnswer::NotTaken;
    const bool waits = FCommands.Busy();
    FCommands.Run([this, path, done = std::move(done)] {
        DoCreateShortcut(path);
        if (done)
            done();
    });
    return waits ? RequestAnswer::Queued : RequestAnswer::Done;
}

void MainController::DoCreateShortcut(const std::string& initialPath)
{
    if (!FDialog)
        return;
    FDialog->SetCaption(kNewShortcutCaption);
    FDialog->SetKey(0);
    SetDialogFolder(initialPath);
    for (;;) {
        FDialog->SetInitialFocus(initialPath.empty() ? IShortcutDialog::Focus::Folder
                                                     : IShortcutDialog::Focus::Key);
        if (!FDialog->Execute() || !MayGoOn())
            return;
        if (!AnswerPassesChecks()) {
            if (!MayGoOn())
                return;
            continue;
        }
        const ShortcutCode key = FDialog->Key();
        if (!AddShortcut(DialogFolder(), key)) {
            if (!MayGoOn())
                return;
            FServices.Messages.ShowMessage(RefusalMessage(key));
            if (!MayGoOn())
                return;
            continue;
        }
        RefreshShortcutList();
        TrySaveSettings();
        return;
    }
}

void MainController::EditSelected()
{
    FCommands.Run([this] { DoEdit(); });
}

void MainController::DoEdit()
{
    if (!FDialog || !FList)
        return;
    const int selected = FList->SelectedIndex();
    if (selected < 0 || selected >= FShortcuts.Count())
        return;
    FDialog->SetCaption(kEditShortcutCaption);
    // Held by address and looked up again after every nested loop: the
    // table may have changed or been emptied while a box was open.
    FolderHotKey* const binding = &FShortcuts[selected];
    const ShortcutCode oldKey = binding->Key();
    FDialog->SetKey(oldKey);
    SetDialogFolder(binding->Data());
    // Registering may run the event loop too (a desktop that answers later).
    const auto gone = [&] { return !MayGoOn() || FShortcuts.IndexOf(binding) < 0; };
    for (;;) {
        FDialog->SetInitialFocus(IShortcutDialog::Focus::Folder);
        if (!FDialog->Execute() || gone())
            return;
        if (!AnswerPassesChecks()) {
            if (gone())
                return;
            continue;
        }
        // Until the key is accepted or the old one is back, a save keeps
        // the old one.
        FPendingKey = {binding, oldKey};
        struct Settled {
            PendingKey& Pending;
            ~Settled() { Pending = {}; }
        } settled{FPendingKey};
        binding->SetKey(FDialog->Key());
        if (gone())
            return;
        if (binding->Key() == 0) {
            binding->SetEnabled(false);
        } else {
            binding->SetEnabled(true);
            if (gone())
                return;
            if (!binding->Registered()) {
                const ShortcutCode refused = binding->Key();
                // The working key is back before the message opens, so an
                // end of the session inside it saves the old key.
                binding->SetKey(oldKey);
                if (gone())
                    return;
                binding->SetEnabled(oldKey != 0);
                if (gone())
                    return;
                FServices.Messages.ShowMessage(RefusalMessage(refused, binding));
                if (gone())
                    return;
                continue;
            }
        }
        FPendingKey = {};
        binding->SetData(DialogFolder());
        // Sorted again under its new path.
        FShortcuts.Add(FShortcuts.Take(FShortcuts.IndexOf(binding)));
        FList->SetSelectedIndex(-1);
        RefreshShortcutList();
        TrySaveSettings();
        return;
    }
}

void MainController::DeleteSelected()
{
    if (!FList)
        return;
    const int index = FList->SelectedIndex();
    if (index < 0 || index >= FShortcuts.Count())
        return;
    FShortcuts.Delete(index);
    std::string error = SaveSettingsQuietly();
    // Rebuilt whether or not the file was written, so no row outlives its entry.
    RefreshShortcutList();
    if (!error.empty())
        FServices.Messages.ShowError(error);
}

void MainController::ActivateSelected()
{
    if (!FList)
        return;
    const int index = FList->SelectedIndex();
    if (index < 0 || index >= FShortcuts.Count())
        return;
    if (FOptions.DoubleClickEdits) {
        EditSelected();
        return;
    }
    // Unlike a hot key, no existence test and no message here.
    FServices.Shell.Explore(FShortcuts.Path(index), {});
}

// ---- the command line -----------------------------------------------------

ShortcutCommandAnswer MainController::RunShortcutCommand(const ShortcutCommand& command)
{
    if (FFinished || !MayGoOn())
        return {1, "", kVantrooEnding};
    switch (command.Action) {
    case ShortcutCommand::Verb::List:
        return {0, ShortcutListing(FShortcuts, FServices.KeyLabels), ""};
    case ShortcutCommand::Verb::Add:
        return AddFromCommand(command);
    case ShortcutCommand::Verb::Remove:
        return RemoveFromCommand(command);
    }
    return {kUsageStatus, "", kUnknownCommand};
}

std::optional<ShortcutCode> MainController::CommandKey(const ShortcutCommand& command,
                                                    ShortcutCommandAnswer* refusal) const
{
    const std::string text = command.KeyText.value_or("");
    if (text.find_first_not_of(" \t") == std::string::npos)
        return ShortcutCode(0);
    const std::optional<ShortcutCode> key = TextToShortCut(text, FServices.KeyLabels);
    if (!key) {
        *refusal = {1, "", NotAKeyCombinationText(text)};
        return std::nullopt;
    }
    // The key field never yields such a key, and held system-wide it would
    // take a plain key from every program.
    if (!ShortCutToKey(*key).Modifiers.Ctrl && !ShortCutToKey(*key).Modifiers.Alt) {
        *refusal = {1, "", NeedsCtrlOrAltText(ShortCutToText(*key, FServices.KeyLabels))};
        return std::nullopt;
    }
    return key;
}

const FolderHotKey* MainController::SelectedBinding() const
{
    const int selected = FList ? FList->SelectedIndex() : -1;
    return selected >= 0 && selected < FShortcuts.Count() ? &FShortcuts[selected] : nullptr;
}

void MainController::RefreshKeepingSelection(const FolderHotKey* selected)
{
    RefreshShortcutList();
    if (!FList || FShortcuts.Empty())
        return;
    FList->SetSelectedIndex(selected ? FShortcuts.IndexOf(selected) : -1);
    ListSelectionChanged();
}

ShortcutCommandAnswer MainController::AddFromCommand(const ShortcutCommand& command)
{
    ShortcutCommandAnswer refusal;
    const std::optional<ShortcutCode> key = CommandKey(command, &refusal);
    if (!key)
        return refusal;
    const std::string& folder = command.Folder;
    if (folder.empty())
        return {1, "", kMustDefineFolder};
    const std::string keyText = ShortCutToText(*key, FServices.KeyLabels);
    if (FOptions.WarnWeakKey && *key != 0 && ShortCutToKey(*key).Modifiers.Count() < 2 && !command.Force)
        return {1, "", WeakKeyRefusalText(keyText)};
    if (!command.Force && !FServices.Shell.IsFolder(folder))
        return {1, "", MissingFolderRefusalText(folder)};
    for (int i = 0; *key != 0 && i < FShortcuts.Count(); ++i) {
        if (FShortcuts[i].Key() == *key)
            return {1, "", KeyAlreadyUsedText(keyText, FShortcuts.Path(i))};
    }
    const FolderHotKey* selected = SelectedBinding();
    if (!AddShortcut(folder, *key)) {
        if (!MayGoOn())
            return {1, "", kVantrooEnding};
        return {1, "", RefusalMessage(*key)};
    }
    // The new entry is the first of its path: equal paths go in before their equals.
    int added = 0;
    while (added < FShortcuts.Count() && !(FShortcuts.Path(added) == folder && FShortcuts[added].Key() == *key))
        ++added;
    RefreshKeepingSelection(selected);
    const std::string error = SaveSettingsQuietly();
    if (error.empty())
        return {0, "", ""};
    if (added < FShortcuts.Count())
        FShortcuts.Delete(added);
    RefreshKeepingSelection(selected);
    return {1, "", ErrorReportText(error)};
}

ShortcutCommandAnswer MainController::RemoveFromCommand(const ShortcutCommand& command)
{
    std::optional<ShortcutCode> key;
    if (command.KeyText) {
        ShortcutCommandAnswer refusal;
        key = CommandKey(command, &refusal);
        if (!key)
            return refusal;
    }
    int found = -1;
    for (int i = 0; i < FShortcuts.Count() && found < 0; ++i) {
        if (FServices.Shell.SameFolder(FShortcuts.Path(i), command.Folder) && (!key || FShortcuts[i].Key() == *key))
            found = i;
    }
    if (found < 0) {
        if (!key)
            return {1, "", NoShortcutText(command.Folder)};
        return {1, "", NoShortcutText(command.Folder, *key ? ShortCutToText(*key, FServices.KeyLabels) : "")};
    }
    const FolderHotKey* selected = SelectedBinding();
    // Held until the file has its new content: the binding keeps its key,
    // so a failed save puts back exactly what was there.
    std::unique_ptr<FolderHotKey> removed = FShortcuts.Take(found);
    RefreshKeepingSelection(selected == removed.get() ? nullptr : selected);
    const std::string error = SaveSettingsQuietly();
    if (error.empty())
        return {0, "", ""};
    FShortcuts.Add(std::move(removed));
    RefreshKeepingSelection(selected);
    return {1, "", ErrorReportText(error)};
}

}  // namespace vantroo
