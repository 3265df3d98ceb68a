#pragma once
// Binding the table's keys: the one step between the shortcuts (data) and
// the desktop's registrar. After every change of the table the whole set is
// asked for again; the desktop's answers come back later and mark each
// shortcut's key, and a press reaches the shortcut it belongs to.

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "core/ShortcutTable.h"
#include "hotkeys/HotKeyRegistrar.h"

namespace vantroo {

class HotKeyBindings {
public:
    // Runs a call after this many milliseconds, from the event loop.
    using Later = std::function<void(int ms, std::function<void()>)>;
    using PressHandler = std::function<void(FolderShortcut& shortcut)>;
    // Shortcuts whose key the desktop did not bind (refused, not approved),
    // told once each time it happens: at start once every stored key has
    // its first answer, later when a key is lost or a late answer refuses it.
    using NotBoundHandler = std::function<void(const std::vector<const FolderShortcut*>& notBound, bool atStart)>;
    // Any answer changed what the list shows.
    using ChangeHandler = std::function<void()>;

    HotKeyBindings(IHotKeyRegistrar& registrar, ShortcutTable& shortcuts, Later later);
    ~HotKeyBindings();
    HotKeyBindings(const HotKeyBindings&) = delete;
    HotKeyBindings& operator=(const HotKeyBindings&) = delete;

    void SetHandlers(PressHandler onPress, ChangeHandler onChange, NotBoundHandler onNotBound);

    // Asks the desktop for every key of the table as it stands now. The
    // first call is the start: its answers are told together.
    void Bind();
    // Gives every key up; nothing is bound again until the next Bind.
    void Release();
    // Calls done once shortcut's key has its answer, or when waitMs have
    // passed without one (done then sees KeyStatus::Waiting). A shortcut
    // that leaves the table or changes its key first ends the wait with
    // KeyStatus::Waiting too. An answer that done sees is not told again
    // through the not-bound handler: the waiting command tells it.
    void WhenAnswered(const FolderShortcut* shortcut, int waitMs, std::function<void(KeyStatus)> done);

    // Whether the desktop asks the user before it binds, and asking it again
    // for the keys not bound (the user's "bind keys again").
    bool AsksForApproval() const { return FRegistrar.AsksForApproval(); }
    void AskAgain() { FRegistrar.AskAgain(); }
    // Whether some key has waited for its answer longer than longWaitMs since
    // it was asked for (the desktop is likely asking the user); the change
    // handler runs when this becomes true.
    bool SomeKeyWaitsLong() const { return FWaitsLong; }
    void SetLongWait(int longWaitMs) { FLongWaitMs = longWaitMs; }
    // The desktop's token that came with the press being handled.
    std::string PressActivationToken() const { return FRegistrar.PressActivationToken(); }

private:
    struct Wait {
        const FolderShortcut* Shortcut;
        ShortcutCode Key;
        unsigned Id;
        std::function<void(KeyStatus)> Done;
    };
    FolderShortcut* Find(const void* owner) const;
    void Answered(const void* owner, const BindingAnswer& answer);
    void EndWait(unsigned id, KeyStatus status);
    void TellNotBoundLater();
    void EndStartIfAnswered();
    bool SomeKeyWaits() const;

    IHotKeyRegistrar& FRegistrar;
    ShortcutTable& FShortcuts;
    Later FLater;
    PressHandler FOnPress;
    ChangeHandler FOnChange;
    NotBoundHandler FOnNotBound;
    bool FStarted = false;
    bool FReleased = false;
    std::set<const FolderShortcut*> FStartUnanswered;  // the stored keys, until answered
    std::vector<const FolderShortcut*> FStartNotBound;
    std::vector<const FolderShortcut*> FLaterNotBound;
    bool FTellScheduled = false;
    int FLongWaitMs = 0;  // 0: not watched
    unsigned FBindCount = 0;
    bool FWaitsLong = false;
    std::vector<Wait> FWaits;
    unsigned FNextWait = 0;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace vantroo
