#pragma once
// The shortcut dialog: a folder box and a key field, answered with OK or
// Cancel. The New and Edit commands set it up, show it and read it back;
// apart from the folder browser it has no logic of its own.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QDialog>
#include <QPointer>

#include "core/Views.h"

namespace Ui {
class ShortcutDialog;
}

namespace vantroo {

class HotKeyField;

class ShortcutDialog : public QDialog, public IShortcutDialog {
    Q_OBJECT

public:
    // Asks the user for a folder; an empty result means cancelled.
    using FolderChooser = std::function<QString(QWidget* owner, const QString& title)>;

    // mainWindow is the parent; the first showing is centred over it.
    // labels names keys outside the fixed tables; may be null.
    ShortcutDialog(QWidget* mainWindow, const IKeyLabels* labels);
    ~ShortcutDialog() override;

    void SetCaption(const std::string& caption) override;
    void SetFolder(const std::string& folder) override;
    std::string Folder() const override;
    void SetKey(ShortcutCode key) override;
    ShortcutCode Key() const override;
    void SetInitialFocus(Focus focus) override;
    // Shows the dialog modally. Refuses (false) while it is already shown:
    // one command at a time.
    bool Execute() override;
    // While the dialog is shown and its key field has the focus.
    bool RecordsKey() const override;

    void ChooseFolder();
    void SetFolderChooser(FolderChooser chooser) { FChooseFolder = std::move(chooser); }
    HotKeyField* KeyField() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetUpTexts();
    void PlaceOverMainWindow();

    std::unique_ptr<Ui::ShortcutDialog> FUi;
    QPointer<QWidget> FMainWindow;
    FolderChooser FChooseFolder;
    Focus FInitialFocus = Focus::Folder;
    bool FPlaced = false;
};

}  // namespace vantroo
