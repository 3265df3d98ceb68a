#include "core/DialogCommands.h"

#include "core/ShortcutRules.h"
#include "core/Texts.h"

namespace vantroo {

void DialogCommands::SetDialogFolder(const std::string& folder)
{
    FDialog->SetFolder(folder);
    FFolderSet = folder;
    FFolderSetEcho = FDialog->Folder();
}

std::string DialogCommands::DialogFolder() const
{
    std::string folder = FDialog->Folder();
    return folder == FFolderSetEcho ? FFolderSet : folder;
}

void DialogCommands::SaveAndShowError()
{
    const std::string error = FContext.Save();
    if (!error.empty())
        FContext.Messages.ShowError(error);
}

bool DialogCommands::AnswerPassesChecks(const FolderShortcut* except)
{
    const std::string folder = DialogFolder();
    if (folder.empty()) {
        FContext.Messages.ShowMessage(kMustDefineFolder);
        return false;
    }
    const ShortcutCode key = FDialog->Key();
    if (FContext.CurrentOptions.WarnWeakKey && IsWeakKey(key) &&
        (!FContext.Messages.AskYesNo(kWeakKeyCaption, kWeakKeyWarning) || !MayGoOn()))
        return false;
    if (!FContext.Shell.IsFolder(folder) && !FContext.Messages.AskYesNo(kFolderWarningCaption, kFolderWarning))
        return false;
    if (!MayGoOn())
        return false;
    // Held by another of Vantroo's own shortcuts (one a command added while
    // the dialog was open, say): named, without asking the desktop.
    if (const FolderShortcut* holder = KeyHolder(FContext.Shortcuts, key, except)) {
        FContext.Messages.ShowMessage(HeldByOwnShortcutText(key, *holder, FContext.Labels));
        return false;
    }
    return MayGoOn();
}

void DialogCommands::CreateShortcut(const std::string& initialPath, std::function<void()> done,
                                    std::function<bool()> callerWaits)
{
    FCommands.Run([this, initialPath, done = std::move(done),
                   callerWaits = std::move(callerWaits)](CommandQueue::Finished finished) {
        if (!FDialog || (callerWaits && !callerWaits())) {
            if (done)
                done();
            finished();
            return;
        }
        FDialog->SetCaption(kNewShortcutCaption);
        FDialog->SetKey(0);
        SetDialogFolder(initialPath);
        ShowNew(initialPath, [done, finished] {
            if (done)
                done();
            finished();
        });
    });
}

void DialogCommands::ShowNew(const std::string& initialPath, CommandQueue::Finished finished)
{
    for (;;) {
        FDialog->SetInitialFocus(initialPath.empty() ? IShortcutDialog::Focus::Folder : IShortcutDialog::Focus::Key);
        if (!FDialog->Execute() || !MayGoOn())
            return finished();
        if (!AnswerPassesChecks(nullptr)) {
            if (!MayGoOn())
                return finished();
            continue;
        }
        break;
    }
    const ShortcutCode key = FDialog->Key();
    FolderShortcut* added = &FContext.Shortcuts[FContext.Shortcuts.Add(std::make_unique<FolderShortcut>(DialogFolder(), key))];
    FContext.Bindings.Bind();
    FContext.Refresh();
    if (key == 0) {
        SaveAndShowError();
        return finished();
    }
    FContext.Bindings.WhenAnswered(added, FContext.AnswerWaitMs, [this, added, key, initialPath, finished](KeyStatus status) {
        const int index = FContext.Shortcuts.IndexOf(added);
        if (!MayGoOn() || index < 0)
            return finished();
        if (status == KeyStatus::NotBound) {
            // Not taken: the entry goes, the user hears why and tries again
            // with what was typed.
            const HotKeyHolder holder = added->Answer()->Holder;
            FContext.Shortcuts.Delete(index);
            FContext.Bindings.Bind();
            FContext.Refresh();
            FContext.Messages.ShowMessage(RefusalText(key, holder, FContext.Labels));
            if (!MayGoOn())
                return finished();
            return ShowNew(initialPath, finished);
        }
        // Bound, or the desktop is still asking the user: the key is marked
        // by its answer when that comes.
        SaveAndShowError();
        finished();
    });
}

void DialogCommands::EditSelected()
{
    FCommands.Run([this](CommandQueue::Finished finished) {
        if (!FDialog || !FList)
            return finished();
        const int selected = FList->SelectedIndex();
        if (selected < 0 || selected >= FContext.Shortcuts.Count())
            return finished();
        FolderShortcut* shortcut = &FContext.Shortcuts[selected];
        FDialog->SetCaption(kEditShortcutCaption);
        FDialog->SetKey(shortcut->Key());
        SetDialogFolder(shortcut->Folder());
        ShowEdit(shortcut, shortcut->Key(), finished);
    });
}

void DialogCommands::ShowEdit(FolderShortcut* shortcut, ShortcutCode oldKey, CommandQueue::Finished finished)
{
    // Held by address and looked up again after every modal window: a
    // command may have removed the shortcut meanwhile.
    const auto removed = [this, shortcut] { return FContext.Shortcuts.IndexOf(shortcut) < 0; };
    for (;;) {
        FDialog->SetInitialFocus(IShortcutDialog::Focus::Folder);
        if (!FDialog->Execute() || !MayGoOn())
            return finished();
        if (removed()) {
            FContext.Messages.ShowMessage(kEditedShortcutRemoved);
            return finished();
        }
        if (!AnswerPassesChecks(shortcut)) {
            if (!MayGoOn())
                return finished();
            continue;
        }
        if (removed()) {
            FContext.Messages.ShowMessage(kEditedShortcutRemoved);
            return finished();
        }
        break;
    }
    const ShortcutCode key = FDialog->Key();
    const std::string folder = DialogFolder();
    const auto apply = [this, shortcut, folder] {
        shortcut->SetFolder(folder);
        // Sorted again under its new path.
        FContext.Shortcuts.Add(FContext.Shortcuts.Take(FContext.Shortcuts.IndexOf(shortcut)));
        if (FList)
            FList->SetSelectedIndex(-1);
        FContext.Refresh();
        SaveAndShowError();
    };
    if (key == shortcut->Key() || key == 0) {
        shortcut->SetKey(key);
        FContext.Bindings.Bind();
        apply();
        return finished();
    }
    // Until the desktop has answered for the new key, a save keeps the old one.
    if (FKeepKeyInForce)
        FKeepKeyInForce(shortcut, oldKey);
    shortcut->SetKey(key);
    FContext.Bindings.Bind();
    FContext.RefreshSelecting(shortcut);
    FContext.Bindings.WhenAnswered(shortcut, FContext.AnswerWaitMs,
                                   [this, shortcut, key, oldKey, apply, removed, finished](KeyStatus status) {
        if (FKeepKeyInForce)
            FKeepKeyInForce(nullptr, 0);
        if (!MayGoOn() || removed())
            return finished();
        if (status == KeyStatus::NotBound) {
            const HotKeyHolder holder = shortcut->Answer()->Holder;
            // The working key is back before the message opens, so an end
            // of the session inside it saves the old key.
            shortcut->SetKey(oldKey);
            FContext.Bindings.Bind();
            FContext.RefreshSelecting(shortcut);
            FContext.Messages.ShowMessage(RefusalText(key, holder, FContext.Labels));
            if (!MayGoOn())
                return finished();
            if (removed()) {
                FContext.Messages.ShowMessage(kEditedShortcutRemoved);
                return finished();
            }
            return ShowEdit(shortcut, oldKey, finished);
        }
        apply();
        finished();
    });
}

void DialogCommands::DeleteSelected()
{
    if (!FList)
        return;
    const int index = FList->SelectedIndex();
    if (index < 0 || index >= FContext.Shortcuts.Count())
        return;
    FContext.Shortcuts.Delete(index);
    FContext.Bindings.Bind();
    const std::string error = FContext.Save();
    // Rebuilt whether or not the file was written, so no row outlives its entry.
    FContext.Refresh();
    if (!error.empty())
        FContext.Messages.ShowError(error);
}

void DialogCommands::ActivateSelected(bool doubleClickEdits)
{
    if (!FList)
        return;
    const int index = FList->SelectedIndex();
    if (index < 0 || index >= FContext.Shortcuts.Count())
        return;
    if (doubleClickEdits) {
        EditSelected();
        return;
    }
    // Unlike a hot key, no existence test and no message here.
    FContext.Shell.Explore(FContext.Shortcuts.Path(index), {});
}

}  // namespace vantroo
