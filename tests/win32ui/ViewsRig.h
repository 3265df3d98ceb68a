#pragma once
// The Win32 views over a controller with fake services, and the helpers
// that drive their modal loops.

#include <windows.h>

#include <commctrl.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Fakes.h"
#include "platform/win32/DesktopTexts.h"
#include "platform/win32/Paths.h"
#include "ui/win32/MainWindow.h"
#include "ui/win32/ShortcutDialog.h"
#include "ui/win32/TrayMenu.h"
#include "ui/win32/Win32Views.h"

namespace vantroo::testing {

using win32::ShortcutDialog;
using win32::MainWindow;
using Id = MainWindow::ControlId;

constexpr ShortcutCode kCtrlAlt = kCodeCtrl | kCodeAlt;

inline std::string SettingsWith(const std::vector<std::pair<std::string, int>>& shortcuts, const std::string& options = "")
{
    std::string text = "[Options]\n" + options + "[Shortcuts]\nCount=" + std::to_string(shortcuts.size()) + "\n";
    for (std::size_t i = 0; i < shortcuts.size(); ++i)
        text += std::to_string(i) + "Path=" + shortcuts[i].first + "\n" + std::to_string(i) +
                "ShortCut=" + std::to_string(shortcuts[i].second) + "\n";
    return text;
}

// Steps run one per timer tick inside the modal loop that the code under
// test runs, so the loop itself handles what a step sends.
inline std::deque<std::function<void()>> gModalSteps;
inline void CALLBACK RunNextModalStep(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (gModalSteps.empty()) {
        KillTimer(nullptr, timer);
        return;
    }
    auto step = std::move(gModalSteps.front());
    gModalSteps.pop_front();
    step();
}
inline void RunInModalLoop(std::initializer_list<std::function<void()>> steps)
{
    gModalSteps.assign(steps.begin(), steps.end());
    SetTimer(nullptr, 0, 30, RunNextModalStep);
}
inline void RunInModalLoop(std::function<void()> step)
{
    RunInModalLoop({std::move(step)});
}
// Every step ran, none is left for a later loop.
inline void ExpectAllStepsRan()
{
    EXPECT_TRUE(gModalSteps.empty());
    gModalSteps.clear();
}

inline void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

inline std::wstring ListRow(HWND list, int index)
{
    std::wstring text(std::size_t(SendMessageW(list, LB_GETTEXTLEN, index, 0)) + 1, L'\0');
    text.resize(std::size_t(SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

// The main window and its dialog over a controller with fake services,
// created as at start-up from a settings file.
struct Rig {
    static constexpr const char* kPath = "C:\\cfg\\vantroo.ini";
    FakeRegistrar Registrar;
    FakeStorage Storage;
    FakeShell Shell;
    FakeStartupEntry Startup;
    FakeMessages Messages;
    // Help as the Windows build finds it: beside the (test) executable.
    MainController Controller{MainControllerServices{Registrar, Storage, Shell, Startup, Messages, nullptr,
                                                     CompareIgnoringCase, kPath,
                                                     [] { return HelpDocumentPath(ExecutablePath()); }, 0, {}, 5000,
                                                     {}, nullptr}};
    std::vector<std::string> CopyData;
    int SessionEnds = 0;
    MainWindow Form{Controller, WindowsDesktopTexts(),
                          Win32WindowHooks{.OnCopyData = [this](const std::string& path, std::uintptr_t) {
                                               CopyData.push_back(path);
                                               return std::intptr_t(CopyData.size());
                                           },
                                           .OnShortcutCommand = {},
                                           .OnEndSession = [this] {
                                               // As the start-up sequence does.
                                               ++SessionEnds;
                                               Controller.EndSession();
                                           }}};
    ShortcutDialog Dialog{Form.Handle()};

    // The controls are made after loading, as at the first showing of a
    // window started in the tray; without makeControls they wait for it.
    explicit Rig(const std::string& settings = "", bool makeControls = true)
    {
        if (!settings.empty())
            Storage.Files[kPath] = settings;
        Controller.AttachViews(&Form, &Dialog);
        Controller.Start();
        if (makeControls)
            Form.CreateControls();
    }
    ~Rig() { Controller.AttachViews(nullptr, nullptr); }

    HWND Item(Id id) const { return Form.Control(id); }
    bool Enabled(Id id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    bool Checked(Id id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void Click(Id id) { SendMessageW(Item(id), BM_CLICK, 0, 0); }
    std::vector<std::wstring> Rows() const
    {
        std::vector<std::wstring> rows;
        HWND list = Item(Id::IdShortcutList);
        for (int i = 0; i < int(SendMessageW(list, LB_GETCOUNT, 0, 0)); ++i)
            rows.push_back(ListRow(list, i));
        return rows;
    }
    // A control's rectangle in its parent's client coordinates.
    RECT Placement(HWND control) const
    {
        RECT rect = {};
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
};

// Presses a key with the given modifiers held, as the keyboard would.
inline void Press(std::initializer_list<WORD> keys)
{
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = WORD(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));  // a real keyboard's
        inputs.push_back(input);
    }
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *--it;
        input.ki.wScan = WORD(MapVirtualKeyW(input.ki.wVk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace vantroo::testing
