#pragma once
// The shortcut dialog made the first time a command needs it: most runs of
// Vantroo never show it, and its controls, fonts and key tables would be
// held for nothing.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/Views.h"

namespace vantroo {

class LazyShortcutDialog : public IShortcutDialog {
public:
    using Factory = std::function<std::unique_ptr<IShortcutDialog>()>;

    explicit LazyShortcutDialog(Factory make) : FMake(std::move(make)) {}

    bool Created() const { return FDialog != nullptr; }
    IShortcutDialog& Dialog() const
    {
        if (!FDialog)
            FDialog = FMake();
        return *FDialog;
    }

    void SetCaption(const std::string& caption) override { Dialog().SetCaption(caption); }
    void SetFolder(const std::string& folder) override { Dialog().SetFolder(folder); }
    std::string Folder() const override { return Dialog().Folder(); }
    void SetKey(ShortcutCode key) override { Dialog().SetKey(key); }
    ShortcutCode Key() const override { return Dialog().Key(); }
    void SetInitialFocus(Focus focus) override { Dialog().SetInitialFocus(focus); }
    bool Execute() override { return Dialog().Execute(); }
    // A dialog not made yet records nothing.
    bool RecordsKey() const override { return FDialog && FDialog->RecordsKey(); }
    void RecordKey(ShortcutCode key) override { Dialog().RecordKey(key); }

private:
    Factory FMake;
    mutable std::unique_ptr<IShortcutDialog> FDialog;
};

}  // namespace vantroo
