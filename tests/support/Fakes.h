#pragma once
// Scriptable stand-ins for the platform services, shared by the tests.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/MainController.h"

namespace vantroo::testing {

// Grants any combination not taken and not refused; records presses.
class FakeRegistrar : public IHotKeyRegistrar {
public:
    using Combination = std::pair<unsigned, std::uint8_t>;

    bool Register(const void* owner, unsigned modifiers, std::uint8_t vk, PressHandler onPress) override
    {
        ++Attempts;
        if (auto during = std::exchange(DuringRegister, nullptr)) {
            // As a desktop that answers later: the event loop runs meanwhile,
            // and an owner freed in it gets no registration.
            Registering = owner;
            during();
            if (std::exchange(Registering, nullptr) != owner)
                return false;
        }
        const Combination combination{modifiers, vk};
        if (vk == 0 || Refused.count(combination) || Holders.count(combination))
            return false;
        Unregister(owner);
        Grabs[owner] = {combination, std::move(onPress)};
        Holders[combination] = owner;
        return true;
    }
    void Unregister(const void* owner) override
    {
        if (owner == Registering)
            Registering = nullptr;
        auto it = Grabs.find(owner);
        if (it == Grabs.end())
            return;
        Holders.erase(it->second.first);
        Grabs.erase(it);
    }

    std::string DesktopTrigger(const void* owner) const override
    {
        auto grab = Grabs.find(owner);
        if (grab == Grabs.end() || !DesktopTriggers.count(grab->second.first))
            return {};
        return DesktopTriggers.at(grab->second.first);
    }

    HotKeyHolder Holder(HotKeyCombination combination) override
    {
        ++HolderQuestions;
        const auto holder = DesktopHolders.find({combination.Modifiers, combination.Vk});
        return holder == DesktopHolders.end() ? HotKeyHolder{} : holder->second;
    }

    bool Held(unsigned modifiers, std::uint8_t vk) const { return Holders.count({modifiers, vk}) > 0; }
    // Presses the combination as the system would: its owner hears it.
    // activationToken: what the desktop hands with the press.
    bool Press(unsigned modifiers, std::uint8_t vk, const std::string& activationToken = {})
    {
        auto holder = Holders.find({modifiers, vk});
        if (holder == Holders.end())
            return false;
        auto handler = Grabs.at(holder->second).second;
        PressToken = activationToken;
        handler();
        PressToken.clear();
        return true;
    }
    std::string PressActivationToken() const override { return PressToken; }

    std::set<Combination> Refused;  // held by "another program"
    std::function<void()> DuringRegister;  // runs once, inside the next Register
    std::map<Combination, std::string> DesktopTriggers;  // what "the desktop" bound instead
    std::map<Combination, HotKeyHolder> DesktopHolders;  // who "the desktop" says holds a key
    int HolderQuestions = 0;
    const void* Registering = nullptr;
    std::map<const void*, std::pair<Combination, PressHandler>> Grabs;
    std::map<Combination, const void*> Holders;
    int Attempts = 0;
    std::string PressToken;
};

class FakeStorage : public ISettingsStorage {
public:
    std::optional<std::string> Read(const std::string& path) override
    {
        auto it = Files.find(path);
        if (it == Files.end())
            return std::nullopt;
        return it->second;
    }
    void Write(const std::string& path, const std::string& contents) override
    {
        ++Writes;
        if (FailWrites)
            throw VantrooError("Unable to write to " + path);
        Files[path] = contents;
    }
    std::string NewFileLineEnd() const override { return LineEnd; }
    std::string RootFolder() const override { return Root; }
    std::map<std::string, std::string> Files;
    std::string LineEnd = "\n";
    std::string Root = "/";
    bool FailWrites = false;
    int Writes = 0;
};

class FakeShell : public IFolderShell {
public:
    bool IsFolder(const std::string& path) override { return EveryPathIsAFolder || Folders.count(path) > 0; }
    void Explore(const std::string& path, const std::string& activationToken) override
    {
        Explored.push_back(path);
        ActivationTokens.push_back(activationToken);
    }
    void OpenDocument(const std::string& path) override { Documents.push_back(path); }
    bool OpenAddress(const std::string& address) override
    {
        Addresses.push_back(address);
        return AddressesOpen;
    }
    std::set<std::string> Folders;
    bool EveryPathIsAFolder = false;
    std::vector<std::string> Explored;
    std::vector<std::string> ActivationTokens;  // beside each of Explored
    std::vector<std::string> Documents;
    std::vector<std::string> Addresses;
    bool AddressesOpen = true;
};

// A focused file dialog, where Focused or Remembered say there is one.
class FakeFileDialogs : public IFileDialogSwitcher {
public:
    bool TakeFocusedDialogTo(const std::string& folder) override
    {
        Calls.push_back("focused " + folder);
        return Focused;
    }
    void RememberFocusedDialog() override
    {
        Calls.push_back("remember");
        Remembered = Focused;
    }
    bool TakeRememberedDialogTo(const std::string& folder) override
    {
        Calls.push_back("remembered " + folder);
        return Remembered;
    }
    bool Focused = false;
    bool Remembered = false;
    std::vector<std::string> Calls;
};

class FakeStartupEntry : public IStartupEntryStore {
public:
    void Write() override
    {
        if (FailWrite)
            throw VantrooError("Failed to set data for 'Vantroo'");
        Present = true;
    }
    void Remove() override { Present = false; }
    bool Present = false;
    bool FailWrite = false;
};

// Answers questions from a script (true = Yes) and records every box.
// DuringBox runs while a box is open, as anything may in its nested loop.
class FakeMessages : public IMessageUi {
public:
    void ShowMessage(const std::string& text) override
    {
        Shown.push_back("message: " + text);
        Texts.push_back(text);
        Open();
    }
    bool AskYesNo(const std::string& caption, const std::string& text) override
    {
        Shown.push_back("question: " + caption);
        Texts.push_back(text);
        Open();
        if (Answers.empty())
            return true;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    void ShowError(const std::string& message) override
    {
        Shown.push_back("error: " + ErrorReportText(message));
        Texts.push_back(ErrorReportText(message));
        Open();
    }
    std::deque<bool> Answers;
    std::vector<std::string> Shown;  // kind and caption (messages: the text)
    std::vector<std::string> Texts;  // the text of each box
    std::function<void()> DuringBox;

private:
    void Open()
    {
        if (auto during = std::exchange(DuringBox, nullptr))
            during();
    }
};

// The dialog answered from a script: each showing runs the next step, which
// may change the fields and returns OK (true) or Cancel (false).
class FakeDialog : public IShortcutDialog {
public:
    using Step = std::function<bool(FakeDialog&)>;
    void SetCaption(const std::string& caption) override { Caption = caption; }
    void SetFolder(const std::string& folder) override
    {
        FolderText = folder;
        // As a toolkit whose text cannot hold every byte.
        if (Lossy)
            for (char& c : FolderText)
                if (static_cast<unsigned char>(c) >= 0x80)
                    c = '?';
    }
    std::string Folder() const override { return FolderText; }
    void SetKey(ShortcutCode key) override { KeyCode = key; }
    ShortcutCode Key() const override { return KeyCode; }
    void SetInitialFocus(Focus focus) override { InitialFocus = focus; }
    bool Execute() override
    {
        ++Showings;
        if (Steps.empty())
            return false;
        auto step = std::move(Steps.front());
        Steps.pop_front();
        return step(*this);
    }
    // A step that types the answer and presses OK.
    static Step Ok(std::string folder, ShortcutCode key)
    {
        return [folder, key](FakeDialog& d) {
            d.FolderText = folder;
            d.KeyCode = key;
            return true;
        };
    }
    static Step OkAsIs() { return [](FakeDialog&) { return true; }; }
    static Step Cancel() { return [](FakeDialog&) { return false; }; }

    std::string Caption;
    std::string FolderText;
    ShortcutCode KeyCode = 0;
    Focus InitialFocus = Focus::Folder;
    int Showings = 0;
    bool Lossy = false;
    std::deque<Step> Steps;
};

// The main window's frame and tray icon: records what it was told.
class FakeMainWindow : public IMainWindowView {
public:
    void ShowMainWindow() override
    {
        Visible = true;
        Minimized = false;
        Calls.push_back("show");
    }
    void BringLastActiveForward() override { Calls.push_back("bring forward"); }
    void HideMainWindow() override
    {
        Visible = false;
        Calls.push_back("hide");
    }
    void MinimizeMainWindow() override
    {
        Minimized = true;
        Calls.push_back("minimize");
    }
    bool MainWindowVisible() const override { return Visible; }
    MainPage ActivePage() const override { return Page; }
    void SetActivePage(MainPage page) override { Page = page; }
    void SetOptionChecks(const Options& options) override { Checks = options; }
    void ShowTrayIcon() override
    {
        IconAdded = true;
        Calls.push_back("tray icon");
    }
    void RemoveTrayIcon() override
    {
        IconAdded = false;
        Calls.push_back("tray icon removed");
    }
    bool TrayIconShown() const override { return IconAdded && TrayPresent; }
    void StartTrayGrace(int ms) override { GraceMs = ms; }
    void EndApplication() override
    {
        ++Ends;
        Calls.push_back("end");
    }

    bool Visible = false;
    bool Minimized = false;
    bool IconAdded = false;
    bool TrayPresent = true;  // a tray exists to hold the icon
    MainPage Page = MainPage::About;
    std::optional<Options> Checks;
    int GraceMs = 0;
    int Ends = 0;
    std::vector<std::string> Calls;
};

class FakeList : public IShortcutListView {
public:
    int SelectedIndex() const override { return Selected; }
    void SetSelectedIndex(int index) override
    {
        Selected = (index >= 0 && index < int(Rows.size())) ? index : -1;
    }
    void SetRows(const std::vector<std::string>& rows) override
    {
        Rows = rows;
        Selected = -1;
    }
    void SetStatusText(const std::string& text) override { Status = text; }
    void SetEditDeleteEnabled(bool enabled) override { EditDeleteEnabled = enabled; }
    std::vector<std::string> Rows;
    int Selected = -1;
    std::string Status = "design-time text";
    bool EditDeleteEnabled = true;
};

// Plain byte order with ASCII case folded, enough where the locale does not matter.
inline int CompareIgnoringCase(const std::string& a, const std::string& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

inline void SetOption(MainController& controller, bool Options::*flag, bool value)
{
    Options options = controller.CurrentOptions();
    options.*flag = value;
    controller.SetOptions(options);
}

// A controller over fakes, with its views attached.
struct ControllerRig {
    static constexpr const char* kPath = "/cfg/vantroo.ini";
    FakeRegistrar Registrar;
    FakeStorage Storage;
    FakeShell Shell;
    FakeStartupEntry Startup;
    FakeMessages Messages;
    FakeDialog Dialog;
    FakeList List;
    FakeMainWindow Form;
    FakeFileDialogs FileDialogs;
    int TrayGraceMs;
    MainController Controller{MainControllerServices{Registrar, Storage, Shell, Startup, Messages, nullptr,
                                                     CompareIgnoringCase, kPath, [] { return "/app/help.html"; },
                                                     TrayGraceMs, &FileDialogs}};

    explicit ControllerRig(int trayGraceMs = 0) : TrayGraceMs(trayGraceMs)
    {
        Controller.AttachViews(&List, &Dialog);
        Controller.AttachMainWindow(&Form);
    }
    std::string File() { return Storage.Files[kPath]; }
};

}  // namespace vantroo::testing
