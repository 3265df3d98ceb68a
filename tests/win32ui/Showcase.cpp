// Shows the Win32 views over the fake services with a few shortcuts, for
// screenshots: `win32ui_showcase PAGE` with PAGE one of shortcuts, options,
// about, dialog, tray. Runs until its window is closed or it is killed.

#include <windows.h>

#include <cstring>

#include "Fakes.h"
#include "platform/win32/DesktopTexts.h"
#include "ui/win32/MainWindow.h"
#include "ui/win32/ShortcutDialog.h"

using namespace vantroo;
using namespace vantroo::testing;

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "about";
    FakeRegistrar registrar;
    FakeStorage storage;
    FakeShell shell;
    shell.EveryPathIsAFolder = true;
    FakeStartupEntry startup;
    FakeMessages messages;
    const char* path = "C:\\vantroo.ini";
    storage.Files[path] =
        "[Options]\nWarnWeakKey=1\nConfirmExit=1\nDClickEdits=0\nRunOnStarup=1\n"
        "[Shortcuts]\nCount=5\n"
        "0Path=C:\\Users\\Anna\\Documents\n0ShortCut=49220\n"      // Ctrl+Alt+D
        "1Path=C:\\Users\\Anna\\Downloads\n1ShortCut=57422\n"      // Shift+Ctrl+Alt+N
        "2Path=D:\\Projects\\Vantroo & Co\n2ShortCut=49232\n"      // Ctrl+Alt+P
        "3Path=E:\\Photos\\2026\\Holidays in the mountains\\Raw pictures from the camera\n3ShortCut=0\n"
        "4Path=C:\\Windows\\Temp\n4ShortCut=32884\n";              // Alt+F5
    MainController controller(MainControllerServices{registrar, storage, shell, startup, messages, nullptr,
                                                     CompareIgnoringCase, path, {}, 0, {}, 5000, {}, nullptr});
    win32::MainWindow form(controller, WindowsDesktopTexts(), {});
    win32::ShortcutDialog dialog(form.Handle());
    controller.AttachViews(&form, &dialog);
    controller.Start();
    form.SetOnClosed([] { PostQuitMessage(0); });

    if (what == "tray") {
        controller.ShowAtStart(false);
    } else if (what == "dialog") {
        form.SetActivePage(MainPage::Shortcuts);
        controller.ShowAtStart(true);
        dialog.SetCaption("New Folder Shortcut - Vantroo");
        dialog.SetFolder("C:\\Users\\Anna\\Music");
        dialog.SetKey(ShortcutCode('M' | kCodeCtrl | kCodeAlt));
        dialog.SetInitialFocus(IShortcutDialog::Focus::Key);
        dialog.Execute();
    } else {
        form.SetActivePage(what == "shortcuts" ? MainPage::Shortcuts : what == "options" ? MainPage::Options : MainPage::About);
        if (what == "shortcuts")
            form.SetSelectedIndex(1), form.SetEditDeleteEnabled(true);
        controller.ShowAtStart(true);
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    controller.AttachViews(nullptr, nullptr);
    return 0;
}
