#include "core/LineCommands.h"

#include "core/ShortcutRules.h"
#include "core/ShortcutText.h"
#include "core/Texts.h"

namespace vantroo {

std::string ErrorReportText(const std::string& message);

void LineCommands::Run(const ShortcutCommand& command, Reply reply)
{
    switch (command.Action) {
    case ShortcutCommand::Verb::List:
        reply({0, ShortcutListing(FContext.Shortcuts, FContext.Labels, {command.ZeroTerminated, command.Paths}), ""});
        return;
    case ShortcutCommand::Verb::Add:
        Add(command, std::move(reply));
        return;
    case ShortcutCommand::Verb::Remove:
        reply(Remove(command));
        return;
    case ShortcutCommand::Verb::Open:
        reply(Open(command));
        return;
    }
    reply({kUsageStatus, "", kUnknownCommand});
}

std::optional<ShortcutCode> LineCommands::CommandKey(const ShortcutCommand& command, ShortcutCommandAnswer* refusal) const
{
    const std::string text = command.KeyText.value_or("");
    if (text.find_first_not_of(" \t") == std::string::npos)
        return ShortcutCode(0);
    const std::optional<ShortcutCode> key = TextToShortCut(text, FContext.Labels);
    if (!key) {
        *refusal = {1, "", NotAKeyCombinationText(text)};
        return std::nullopt;
    }
    // The key field never yields such a key, and held system-wide it would
    // take a plain key from every program.
    if (!ShortCutToKey(*key).Modifiers.Ctrl && !ShortCutToKey(*key).Modifiers.Alt) {
        *refusal = {1, "", NeedsCtrlOrAltText(ShortCutToText(*key, FContext.Labels))};
        return std::nullopt;
    }
    return key;
}

void LineCommands::Add(const ShortcutCommand& command, Reply reply)
{
    ShortcutCommandAnswer refusal;
    const std::optional<ShortcutCode> key = CommandKey(command, &refusal);
    if (!key)
        return reply(refusal);
    const std::string& folder = command.Folder;
    if (folder.empty())
        return reply({1, "", kMustDefineFolder});
    const std::string keyText = ShortCutToText(*key, FContext.Labels);
    if (FContext.CurrentOptions.WarnWeakKey && IsWeakKey(*key) && !command.Force)
        return reply({1, "", WeakKeyRefusalText(keyText)});
    if (!command.Force && !FContext.Shell.IsFolder(folder))
        return reply({1, "", MissingFolderRefusalText(folder)});
    const auto sameFolder = [this, &command](const std::string& stored, const std::string& given) {
        return FContext.Shell.SameFolder(CanonicalFolder(stored, command.Paths), given);
    };
    if (IdenticalEntry(FolderKeyPairsOf(FContext.Shortcuts), folder, *key, sameFolder) >= 0)
        return reply({1, "", AlreadyListedText(QuotedListingField(folder, command.Paths), *key ? keyText : "")});
    if (const FolderShortcut* holder = KeyHolder(FContext.Shortcuts, *key))
        return reply({1, "", KeyAlreadyUsedText(keyText, holder->Folder())});

    const FolderShortcut* selected = Selected();
    FolderShortcut* added = &FContext.Shortcuts[FContext.Shortcuts.Add(std::make_unique<FolderShortcut>(folder, *key))];
    FContext.Bindings.Bind();
    FContext.RefreshSelecting(selected);
    const auto save = [this, added, selected, keyText](KeyStatus status) -> ShortcutCommandAnswer {
        const std::string error = FContext.Save();
        if (error.empty())
            return {0, "", status == KeyStatus::Waiting ? AwaitingApprovalText(keyText) : ""};
        const int index = FContext.Shortcuts.IndexOf(added);
        if (index >= 0)
            FContext.Shortcuts.Delete(index);
        FContext.Bindings.Bind();
        FContext.RefreshSelecting(selected);
        return {1, "", ErrorReportText(error)};
    };
    if (*key == 0)
        return reply(save(KeyStatus::NoKey));
    FContext.Bindings.WhenAnswered(added, FContext.AnswerWaitMs, [this, added, key, selected, save, reply](KeyStatus status) {
        const int index = FContext.Shortcuts.IndexOf(added);
        if (index < 0)
            return reply({1, "", kVantrooEnding});
        if (status == KeyStatus::NotBound) {
            const HotKeyHolder holder = added->Answer()->Holder;
            FContext.Shortcuts.Delete(index);
            FContext.Bindings.Bind();
            FContext.RefreshSelecting(selected);
            return reply({1, "", RefusalText(*key, holder, FContext.Labels)});
        }
        reply(save(status));
    });
}

ShortcutCommandAnswer LineCommands::Remove(const ShortcutCommand& command)
{
    std::optional<ShortcutCode> key;
    if (command.KeyText) {
        ShortcutCommandAnswer refusal;
        key = CommandKey(command, &refusal);
        if (!key)
            return refusal;
    }
    int found = -1;
    for (int i = 0; i < FContext.Shortcuts.Count() && found < 0; ++i) {
        if (FContext.Shell.SameFolder(CanonicalFolder(FContext.Shortcuts.Path(i), command.Paths), command.Folder) &&
            (!key || FContext.Shortcuts[i].Key() == *key))
            found = i;
    }
    if (found < 0) {
        if (!key)
            return {1, "", NoShortcutText(command.Folder)};
        return {1, "", NoShortcutText(command.Folder, *key ? ShortCutToText(*key, FContext.Labels) : "")};
    }
    const FolderShortcut* selected = Selected();
    // Held until the file has its new content, so a failed save puts back
    // exactly what was there.
    std::unique_ptr<FolderShortcut> removed = FContext.Shortcuts.Take(found);
    FContext.Bindings.Bind();
    FContext.RefreshSelecting(selected == removed.get() ? nullptr : selected);
    const std::string error = FContext.Save();
    if (error.empty())
        return {0, "", ""};
    removed->ForgetAnswer();
    FContext.Shortcuts.Add(std::move(removed));
    FContext.Bindings.Bind();
    FContext.RefreshSelecting(selected);
    return {1, "", ErrorReportText(error)};
}

ShortcutCommandAnswer LineCommands::Open(const ShortcutCommand& command)
{
    const std::string text = command.KeyText.value_or("");
    const std::optional<ShortcutCode> key = TextToShortCut(text, FContext.Labels);
    if (!key || *key == 0)
        return {1, "", NotAKeyCombinationText(text)};
    for (int i = 0; i < FContext.Shortcuts.Count(); ++i) {
        if (FContext.Shortcuts[i].Key() == *key) {
            // Whether the desktop gave Vantroo the key or not: the desktop's
            // own binding is what pressed it. Copied: a missing folder's box
            // runs a modal loop in which the row may go.
            const std::string path = FContext.Shortcuts.Path(i);
            FContext.OpenFolder(path);
            return {0, "", ""};
        }
    }
    return {1, "", NoShortcutWithKeyText(ShortCutToText(*key, FContext.Labels))};
}

}  // namespace vantroo
