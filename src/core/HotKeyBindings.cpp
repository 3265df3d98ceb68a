#include "core/HotKeyBindings.h"

#include <algorithm>

namespace vantroo {

HotKeyBindings::HotKeyBindings(IHotKeyRegistrar& registrar, ShortcutTable& shortcuts, Later later)
    : FRegistrar(registrar), FShortcuts(shortcuts), FLater(std::move(later))
{
    FRegistrar.SetHandlers(
        [this, alive = FAlive](const void* owner) {
            if (!*alive)
                return;
            FolderShortcut* shortcut = Find(owner);
            if (shortcut && FOnPress)
                FOnPress(*shortcut);
        },
        [this, alive = FAlive](const void* owner, const BindingAnswer& answer) {
            if (*alive)
                Answered(owner, answer);
        });
}

HotKeyBindings::~HotKeyBindings()
{
    *FAlive = false;
}

void HotKeyBindings::SetHandlers(PressHandler onPress, ChangeHandler onChange, NotBoundHandler onNotBound)
{
    FOnPress = std::move(onPress);
    FOnChange = std::move(onChange);
    FOnNotBound = std::move(onNotBound);
}

FolderShortcut* HotKeyBindings::Find(const void* owner) const
{
    for (int i = 0; i < FShortcuts.Count(); ++i)
        if (&FShortcuts[i] == owner)
            return &FShortcuts[i];
    return nullptr;
}

void HotKeyBindings::Bind()
{
    FReleased = false;
    std::vector<BindingRequest> set;
    for (int i = 0; i < FShortcuts.Count(); ++i) {
        const FolderShortcut& shortcut = FShortcuts[i];
        if (shortcut.Key() != 0)
            set.push_back({&shortcut, CombinationOf(shortcut.Key()), shortcut.Folder()});
    }
    if (!FStarted) {
        FStarted = true;
        for (const BindingRequest& request : set)
            FStartUnanswered.insert(static_cast<const FolderShortcut*>(request.Owner));
    }
    // Gone from the table: no answer will come for them.
    for (auto it = FStartUnanswered.begin(); it != FStartUnanswered.end();)
        it = Find(*it) ? std::next(it) : FStartUnanswered.erase(it);
    FRegistrar.Request(set);
    const unsigned bind = ++FBindCount;
    if (FLongWaitMs > 0 && SomeKeyWaits())
        FLater(FLongWaitMs, [this, alive = FAlive, bind] {
            if (!*alive || bind != FBindCount || FReleased || !SomeKeyWaits())
                return;
            FWaitsLong = true;
            if (FOnChange)
                FOnChange();
        });
    for (const Wait& wait : std::vector<Wait>(FWaits)) {
        const FolderShortcut* shortcut = Find(wait.Shortcut);
        if (!shortcut || shortcut->Key() != wait.Key)
            EndWait(wait.Id, KeyStatus::Waiting);
    }
    EndStartIfAnswered();
}

void HotKeyBindings::Release()
{
    FReleased = true;
    FRegistrar.Request({});
    for (const Wait& wait : std::vector<Wait>(FWaits))
        EndWait(wait.Id, KeyStatus::Waiting);
}

void HotKeyBindings::WhenAnswered(const FolderShortcut* shortcut, int waitMs, std::function<void(KeyStatus)> done)
{
    if (shortcut->Status() != KeyStatus::Waiting) {
        done(shortcut->Status());
        return;
    }
    const unsigned id = ++FNextWait;
    FWaits.push_back({shortcut, shortcut->Key(), id, std::move(done)});
    FLater(waitMs, [this, alive = FAlive, id] {
        if (*alive)
            EndWait(id, KeyStatus::Waiting);
    });
}

void HotKeyBindings::EndWait(unsigned id, KeyStatus status)
{
    auto it = std::find_if(FWaits.begin(), FWaits.end(), [id](const Wait& wait) { return wait.Id == id; });
    if (it == FWaits.end())
        return;
    std::function<void(KeyStatus)> done = std::move(it->Done);
    FWaits.erase(it);
    done(status);
}

void HotKeyBindings::Answered(const void* owner, const BindingAnswer& answer)
{
    FolderShortcut* shortcut = Find(owner);
    if (!shortcut || FReleased)
        return;
    const KeyStatus before = shortcut->Status();
    shortcut->SetAnswer(answer);
    const KeyStatus now = shortcut->Status();
    if (FWaitsLong && !SomeKeyWaits())
        FWaitsLong = false;
    if (FOnChange)
        FOnChange();

    const bool atStart = FStartUnanswered.erase(shortcut) > 0;
    if (atStart && now == KeyStatus::NotBound)
        FStartNotBound.push_back(shortcut);

    bool awaited = false;
    for (const Wait& wait : std::vector<Wait>(FWaits)) {
        if (wait.Shortcut == shortcut) {
            awaited = true;
            EndWait(wait.Id, now);
        }
    }
    if (!atStart && !awaited && now == KeyStatus::NotBound && before != KeyStatus::NotBound) {
        FLaterNotBound.push_back(shortcut);
        TellNotBoundLater();
    }
    if (atStart)
        EndStartIfAnswered();
}

bool HotKeyBindings::SomeKeyWaits() const
{
    for (int i = 0; i < FShortcuts.Count(); ++i)
        if (FShortcuts[i].Status() == KeyStatus::Waiting)
            return true;
    return false;
}

void HotKeyBindings::EndStartIfAnswered()
{
    if (!FStarted || !FStartUnanswered.empty() || FStartNotBound.empty())
        return;
    std::vector<const FolderShortcut*> notBound;
    for (const FolderShortcut* shortcut : FStartNotBound)
        if (Find(shortcut) && shortcut->Status() == KeyStatus::NotBound)
            notBound.push_back(shortcut);
    FStartNotBound.clear();
    if (!notBound.empty() && FOnNotBound)
        FOnNotBound(notBound, true);
}

void HotKeyBindings::TellNotBoundLater()
{
    // Several answers of one bind are told together.
    if (FTellScheduled)
        return;
    FTellScheduled = true;
    FLater(0, [this, alive = FAlive] {
        if (!*alive)
            return;
        FTellScheduled = false;
        std::vector<const FolderShortcut*> notBound;
        for (const FolderShortcut* shortcut : FLaterNotBound)
            if (Find(shortcut) && shortcut->Status() == KeyStatus::NotBound &&
                std::find(notBound.begin(), notBound.end(), shortcut) == notBound.end())
                notBound.push_back(shortcut);
        FLaterNotBound.clear();
        if (!notBound.empty() && FOnNotBound)
            FOnNotBound(notBound, false);
    });
}

}  // namespace vantroo
