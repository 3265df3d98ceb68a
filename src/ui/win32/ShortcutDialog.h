#pragma once
// The shortcut dialog: a folder box and the system's hot-key control,
// answered with OK or Cancel. The New and Edit commands set it up, show it
// and read it back; apart from the folder browser it has no logic of its own.

#include "ui/win32/Layout.h"

#include <functional>
#include <optional>
#include <string>

#include "core/Views.h"
#include "platform/win32/Text.h"

namespace vantroo::win32 {

// A shortcut code and the value of the hot-key control (HKM_GETHOTKEY /
// HKM_SETHOTKEY: low byte the virtual key, high byte the HOTKEYF_ flags).
ShortcutCode ShortCutFromHotKeyValue(WORD value);
WORD HotKeyValueFromShortCut(ShortcutCode code);

class ShortcutDialog : public IShortcutDialog {
public:
    // Asks for a folder; nullopt when the user cancelled.
    using FolderChooser = std::function<std::optional<std::wstring>(HWND owner, const std::wstring& title)>;
    enum ControlId { IdFolderEdit = 1001, IdBrowseButton, IdKeyField, IdOkButton, IdCancelButton };

    // mainWindow owns the dialog; the first showing is centred over it.
    explicit ShortcutDialog(HWND mainWindow);

    void SetCaption(const std::string& caption) override;
    void SetFolder(const std::string& folder) override;
    std::string Folder() const override;
    void SetKey(ShortcutCode key) override;
    ShortcutCode Key() const override;
    void SetInitialFocus(Focus focus) override;
    // Shows the dialog modally. Refuses (false) while it is already shown.
    // An application that is told to quit meanwhile gets Cancel.
    bool Execute() override;
    // While shown with the key field focused: RegisterHotKey takes Vantroo's
    // own keys before the field sees them.
    bool RecordsKey() const override { return FWindow && ::GetFocus() == KeyField; }

    void ChooseFolder();
    void SetFolderChooser(FolderChooser chooser) { FChooseFolder = std::move(chooser); }
    // While shown: the dialog and its controls.
    HWND Window() const { return FWindow; }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void Place();
    void ReadFields();
    // The key field's typing rule, where the control's own rules fall short.
    void ApplyTypingRule();
    void Close(INT_PTR result);

    HWND FMainWindow;
    HWND FWindow = nullptr;
    HWND FolderEdit = nullptr;
    HWND BrowseButton = nullptr;
    HWND KeyField = nullptr;
    HWND FTooltips = nullptr;
    Layout FLayout;
    FolderChooser FChooseFolder;

    std::wstring FCaption = Widen(kShortcutDialogCaption);
    std::wstring FFolderText;
    ShortcutCode FKey = 0xC000;
    Focus FInitialFocus = Focus::Folder;
    std::optional<POINT> FPosition;
    INT_PTR FResult = IDCANCEL;  // where the user left it
};

}  // namespace vantroo::win32
