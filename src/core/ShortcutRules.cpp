#include "core/ShortcutRules.h"

#include "core/Texts.h"

namespace vantroo {

bool IsWeakKey(ShortcutCode key)
{
    return key != 0 && ShortCutToKey(key).Modifiers.Count() < 2;
}

const FolderShortcut* KeyHolder(const ShortcutTable& shortcuts, ShortcutCode key, const FolderShortcut* except)
{
    if (key == 0)
        return nullptr;
    // By the combination the desktop is asked for: two codes that differ
    // only in bits no system sees are one key.
    const HotKeyCombination combination = CombinationOf(key);
    for (int i = 0; i < shortcuts.Count(); ++i) {
        const FolderShortcut& other = shortcuts[i];
        if (&other != except && other.Key() != 0 && CombinationOf(other.Key()) == combination)
            return &other;
    }
    return nullptr;
}

std::string HeldByOwnShortcutText(ShortcutCode key, const FolderShortcut& holder, const IKeyLabels* labels)
{
    // Its key does not work either: whoever holds it on the desktop is the
    // one to name.
    if (holder.Status() == KeyStatus::NotBound && holder.Answer()->Holder.What != HotKeyHolder::Kind::Unknown)
        return RefusalText(key, holder.Answer()->Holder, labels);
    return RefusalText(key, HotKeyHolder::ActionOf(kApplicationTitle, holder.Folder()), labels);
}

}  // namespace vantroo
