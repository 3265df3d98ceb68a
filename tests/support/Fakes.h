#pragma once
// Scriptable stand-ins for the platform services, shared by the tests.

#include <algorithm>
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

// Grants any combination not taken and not refused; records presses. Its
// answers come at once, inside Request, unless DeferAnswers holds them
// until DeliverAnswers (a desktop that answers later).
class FakeRegistrar : public IHotKeyRegistrar {
public:
    using Combination = std::pair<unsigned, std::uint8_t>;

    void SetHandlers(PressHandler onPress, AnswerHandler onAnswer) override
    {
        OnPress = std::move(onPress);
        OnAnswer = std::move(onAnswer);
    }

    void Request(const std::vector<BindingRequest>& set) override
    {
        ++Requests;
        // Released first, so a key can move from one owner to another.
        for (auto it = Grabs.begin(); it != Grabs.end();) {
            const auto wanted = std::find_if(set.begin(), set.end(), [&](const BindingRequest& r) {
                return r.Owner == it->first && Combination{r.Combination.Modifiers, r.Combination.Vk} == it->second;
            });
            if (wanted == set.end()) {
                Holders.erase(it->second);
                it = Grabs.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = Asked.begin(); it != Asked.end();) {
            const bool kept = std::any_of(set.begin(), set.end(), [&](const BindingRequest& r) {
                return r.Owner == it->first && Combination{r.Combination.Modifiers, r.Combination.Vk} == it->second;
            });
            it = kept ? std::next(it) : Asked.erase(it);
        }
        for (const BindingRequest& request : set) {
            const Combination combination{request.Combination.Modifiers, request.Combination.Vk};
            if (Asked.count(request.Owner))
                continue;  // unchanged: no new answer
            Asked[request.Owner] = combination;
            ++Attempts;
            BindingAnswer answer;
            if (combination.second == 0 || Refused.count(combination) || Holders.count(combination)) {
                const auto holder = DesktopHolders.find(combination);
                answer = NotApprovedKeys.count(combination)
                             ? BindingAnswer::NotApproved()
                             : BindingAnswer::Refused(holder == DesktopHolders.end() ? HotKeyHolder{} : holder->second);
            } else {
                Grabs[request.Owner] = combination;
                Holders[combination] = request.Owner;
                const auto trigger = DesktopTriggers.find(combination);
                answer = BindingAnswer::Bound(trigger == DesktopTriggers.end() ? "" : trigger->second);
            }
            Pending.emplace_back(request.Owner, answer);
        }
        if (!DeferAnswers)
            DeliverAnswers();
    }

    // Hands over the answers held back, in the order they were made.
    void DeliverAnswers()
    {
        while (!Pending.empty()) {
            auto [owner, answer] = Pending.front();
            Pending.pop_front();
            if (Asked.count(owner) && OnAnswer)
                OnAnswer(owner, answer);
        }
    }
    // A later answer for whoever holds combination now (the desktop restarted).
    void AnswerAgain(unsigned modifiers, std::uint8_t vk, const BindingAnswer& answer)
    {
        for (auto& [owner, combination] : Asked) {
            if (combination != Combination{modifiers, vk})
                continue;
            if (answer.What != BindingAnswer::State::Bound && Grabs.count(owner)) {
                Holders.erase(combination);
                Grabs.erase(owner);
            }
            OnAnswer(owner, answer);
            return;
        }
    }

    bool Held(unsigned modifiers, std::uint8_t vk) const { return Holders.count({modifiers, vk}) > 0; }
    // Presses the combination as the system would: its owner hears it.
    // activationToken: what the desktop hands with the press.
    bool Press(unsigned modifiers, std::uint8_t vk, const std::string& activationToken = {})
    {
        auto holder = Holders.find({modifiers, vk});
        if (holder == Holders.end())
            return false;
        PressToken = activationToken;
        OnPress(holder->second);
        PressToken.clear();
        return true;
    }
    std::string PressActivationToken() const override { return PressToken; }
    bool AsksForApproval() const override { return AsksUser; }
    void AskAgain() override { ++AskedAgain; }

    bool AsksUser = false;  // as GNOME and Plasma 6.7, with an approval dialog
    int AskedAgain = 0;
    std::set<Combination> Refused;  // held by "another program"
    std::set<Combination> NotApprovedKeys;  // of Refused: the user said no in "the desktop's" dialog
    std::map<Combination, std::string> DesktopTriggers;  // what "the desktop" bound instead
    std::map<Combination, HotKeyHolder> DesktopHolders;  // who "the desktop" says holds a key
    bool DeferAnswers = false;
    std::deque<std::pair<const void*, BindingAnswer>> Pending;
    std::map<const void*, Combination> Asked;  // the set as last requested
    std::map<const void*, Combination> Grabs;
    std::map<Combination, const void*> Holders;
    int Attempts = 0;  // combinations asked for, one per new or changed owner
    int Requests = 0;
    std::string PressToken;
    PressHandler OnPress;
    AnswerHandler OnAnswer;
};

// Runs the controller's "later" calls when the test says time has passed.
class FakeClock {
public:
    HotKeyBindings::Later Later()
    {
        return [this](int ms, std::function<void()> call) {
            if (ms <= 0 && RunAtOnce) {
                call();
                return;
            }
            Calls.emplace_back(Now + ms, std::move(call));
        };
    }
    // Time passes: every call due by then runs, in order.
    void Advance(int ms)
    {
        Now += ms;
        for (;;) {
            auto due = std::find_if(Calls.begin(), Calls.end(), [this](const auto& c) { return c.first <= Now; });
            if (due == Calls.end())
                return;
            auto call = std::move(due->second);
            Calls.erase(due);
            call();
        }
    }
    bool RunAtOnce = true;  // a call for 0 ms runs inside the call that made it
    long Now = 0;
    std::deque<std::pair<long, std::function<void()>>> Calls;
};

class FakeStorage : public ISettingsStorage {
public:
    StoredText ReadText(const std::string& path) override
    {
        ++Reads;
        if (Unreadable.count(path))
            return {StoredFileState::Unreadable, "", "held by another program"};
        auto it = Files.find(path);
        if (it == Files.end())
            return {StoredFileState::Missing, "", ""};
        return {StoredFileState::Read, it->second, ""};
    }
    void Write(const std::string& path, const std::string& contents) override
    {
        ++Writes;
        if (FailWrites)
            throw VantrooError("Unable to write to " + path);
        Files[path] = contents;
    }
    std::string NewFileLineEnd() const override { return LineEnd; }
    std::map<std::string, std::string> Files;
    std::string LineEnd = "\n";
    bool FailWrites = false;
    int Writes = 0;
    int Reads = 0;
    std::set<std::string> Unreadable;  // there, but cannot be read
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
    bool RecordsKey() const override { return Recording; }

    bool Recording = false;  // the key field has the focus, as in a step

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
    bool ShowTrayNotice(const std::string& text) override
    {
        if (!TrayShowsNotices)
            return false;
        TrayNotices.push_back(text);
        return true;
    }
    bool TrayShowsNotices = true;
    std::vector<std::string> TrayNotices;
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

// A command line's command, answered at once (the fake registrar answers
// inside Request unless told to wait).
inline ShortcutCommandAnswer RunCommand(MainController& controller, const ShortcutCommand& command)
{
    // Shared: an answer that comes later must not write into a gone frame.
    auto answer = std::make_shared<std::optional<ShortcutCommandAnswer>>();
    controller.RunShortcutCommand(command, [answer](const ShortcutCommandAnswer& given) { *answer = given; });
    return answer->value_or(ShortcutCommandAnswer{-99, "", "no answer yet"});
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
    FakeClock Clock;
    FakeFileDialogs FileDialogs;
    int TrayGraceMs;
    MainController Controller{MainControllerServices{Registrar, Storage, Shell, Startup, Messages, nullptr,
                                                     CompareIgnoringCase, kPath, [] { return "/app/help.html"; },
                                                     TrayGraceMs, Clock.Later(), kAnswerWaitMs, {}, &FileDialogs}};
    static constexpr int kAnswerWaitMs = 5000;

    explicit ControllerRig(int trayGraceMs = 0) : TrayGraceMs(trayGraceMs)
    {
        Controller.AttachViews(&List, &Dialog);
        Controller.AttachMainWindow(&Form);
    }
    std::string File() { return Storage.Files[kPath]; }
};

}  // namespace vantroo::testing
