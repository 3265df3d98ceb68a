#pragma once
// The main window over a controller with fake services, created as at
// start-up from a given settings file.

#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include <gtest/gtest.h>

#include "Fakes.h"
#include "platform/linux/DesktopTexts.h"
#include "platform/linux/Paths.h"
#include "ui/qt/MainWindow.h"

namespace vantroo::testing {

struct MainWindowRig {
    static constexpr const char* kPath = "/cfg/vantroo.ini";
    FakeRegistrar Registrar;
    FakeStorage Storage;
    FakeShell Shell;
    FakeStartupEntry Startup;
    FakeMessages Messages;
    FakeDialog Dialog;
    // Help as the Linux desktop finds it: beside the (test) executable.
    MainController Controller{MainControllerServices{
        Registrar, Storage, Shell, Startup, Messages, nullptr, CompareIgnoringCase, kPath, [] {
            const std::string executable = ExecutablePath();
            return HelpDocumentPath(executable.substr(0, executable.rfind('/')));
        }, 0, {}, 5000, {}, nullptr}};
    MainWindow Form{Controller, LinuxDesktopTexts()};

    explicit MainWindowRig(const std::string& settings = "")
    {
        if (!settings.empty())
            Storage.Files[kPath] = settings;
        Controller.AttachViews(&Form, &Dialog);
        Controller.Start();
        Form.SetTrayAvailableCheck([] { return true; });
    }

    // A control of the window, which makes its controls as a first showing does.
    template <class T>
    T* Find(const char* name)
    {
        Form.CreateControls();
        T* widget = Form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
};

// A settings file with the given shortcuts, each "path" and code.
inline std::string SettingsWith(const std::vector<std::pair<std::string, int>>& shortcuts,
                                const std::string& options = "")
{
    std::string text = "[Options]\n" + options + "[Shortcuts]\nCount=" + std::to_string(shortcuts.size()) + "\n";
    for (std::size_t i = 0; i < shortcuts.size(); ++i)
        text += std::to_string(i) + "Path=" + shortcuts[i].first + "\n" + std::to_string(i) +
                "ShortCut=" + std::to_string(shortcuts[i].second) + "\n";
    return text;
}

}  // namespace vantroo::testing
