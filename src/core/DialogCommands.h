#pragma once
// The shortcut dialog's commands: New (also for a request from another
// program), Edit, Delete and the list's double click. The dialog serves one
// command at a time; a change that gives a key waits, without holding up
// anything else, for the desktop's answer before it is saved.

#include <functional>
#include <string>

#include "core/CommandQueue.h"
#include "core/ShortcutContext.h"

namespace vantroo {

class DialogCommands {
public:
    explicit DialogCommands(ShortcutContext context) : FContext(std::move(context)) {}

    void AttachViews(IShortcutListView* list, IShortcutDialog* dialog)
    {
        FList = list;
        FDialog = dialog;
    }
    IShortcutDialog* Dialog() const { return FDialog; }

    // initialPath: the folder filled in ("" for the New button). done runs
    // when the command has ended (not when Vantroo ends first). callerWaits
    // (may be empty): false when a request's sender has given up by the time
    // its turn comes, and then no dialog is shown.
    void CreateShortcut(const std::string& initialPath, std::function<void()> done = {},
                        std::function<bool()> callerWaits = {});
    void EditSelected();
    void DeleteSelected();
    // The list's double click (or Enter): Edit, or open the folder.
    void ActivateSelected(bool doubleClickEdits);
    bool Busy() const { return FCommands.Busy(); }
    // Vantroo is ending: waiting commands are dropped and none goes on.
    void End() { FCommands.End(); }
    bool Ended() const { return FCommands.Ended(); }
    // A save meanwhile keeps the key in force of an Edit that waits for
    // the desktop's answer about its new key.
    void SetKeyInForceKeeper(std::function<void(const FolderShortcut*, ShortcutCode)> keep)
    {
        FKeepKeyInForce = std::move(keep);
    }

private:
    struct Edit;
    void ShowNew(const std::string& initialPath, CommandQueue::Finished finished);
    void ShowEdit(FolderShortcut* shortcut, ShortcutCode oldKey, CommandQueue::Finished finished);
    void SetDialogFolder(const std::string& folder);
    std::string DialogFolder() const;
    // The checks of the dialog's answer, with their questions; false when
    // the dialog is to be shown again (or Vantroo is ending).
    bool AnswerPassesChecks(const FolderShortcut* except);
    bool MayGoOn() const { return !FCommands.Ended(); }
    void SaveAndShowError();

    ShortcutContext FContext;
    IShortcutListView* FList = nullptr;
    IShortcutDialog* FDialog = nullptr;
    CommandQueue FCommands;
    std::function<void(const FolderShortcut*, ShortcutCode)> FKeepKeyInForce;
    // The folder given to the dialog, and what the dialog gives back for it
    // untouched: a path that is no valid text in the toolkit's encoding
    // comes back as it was set as long as the user leaves it alone.
    std::string FFolderSet;
    std::string FFolderSetEcho;
};

}  // namespace vantroo
