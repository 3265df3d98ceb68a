#pragma once
// Another program's Open or Save dialog taken to a folder through its own
// controls: the common dialogs of GetOpenFileName/GetSaveFileName, with and
// without the Explorer style, and IFileOpenDialog/IFileSaveDialog. The
// folder's path goes into the dialog's name box, the dialog's OK takes it
// there (a folder is never a dialog's answer in these dialogs), and the name
// typed before is put back.

#include <windows.h>

#include "core/Services.h"

namespace vantroo {

class Win32FileDialogSwitcher : public IFileDialogSwitcher {
public:
    Win32FileDialogSwitcher();
    ~Win32FileDialogSwitcher() override;
    Win32FileDialogSwitcher(const Win32FileDialogSwitcher&) = delete;
    Win32FileDialogSwitcher& operator=(const Win32FileDialogSwitcher&) = delete;

    bool TakeFocusedDialogTo(const std::string& folder) override;
    void RememberFocusedDialog() override;
    bool TakeRememberedDialogTo(const std::string& folder) override;

    // The dialog's parts, found in window; false when window is no file
    // dialog this can drive.
    struct Parts {
        HWND Dialog = nullptr;
        HWND NameBox = nullptr;
        HWND Ok = nullptr;
    };
    static bool FindParts(HWND window, Parts* parts);
    // Takes the dialog to folder; false, the dialog as it was, when it
    // cannot be driven (a program above Vantroo's rights refuses its
    // messages; one that hangs does not answer in time).
    static bool TakeTo(const Parts& parts, const std::string& folder);

private:
    static void CALLBACK ForegroundChanged(HWINEVENTHOOK, DWORD, HWND window, LONG, LONG, DWORD, DWORD);
    HWND FocusedForeignWindow() const;

    HWINEVENTHOOK FHook = nullptr;
    HWND FRemembered = nullptr;
};

}  // namespace vantroo
