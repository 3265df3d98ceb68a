#include "core/MainController.h"

#include <algorithm>

#include "core/IniFile.h"

namespace vantroo {

namespace {

constexpr const char* kOptions = "Options";
constexpr const char* kShortcuts = "Shortcuts";
// The default of a missing Path key: the root folder.
constexpr const char* kDefaultPath = "/";
// A damaged Count must not make Vantroo build millions of empty entries at
// every start; no real list comes near this.
constexpr std::int32_t kMaxLoadedShortcuts = 100000;

constexpr const char* kWeakKeyWarning =
    "Warning: the shortcut key combination you have chosen is \"weak.\"\n"
    "Shortcuts should have two or more modifiers (Alt, Ctrl, or Shift) to avoid interfering with "
    "other applications.\nAre you sure you want to use this shortcut?";
constexpr const char* kFolderWarning =
    "The folder you have selected is either invalid or is a removable drive without media present.\n"
    "Are you sure you wish to specify this folder?";

}  // namespace

std::string ErrorReportText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

MainController::MainController(MainControllerServices services)
    : FServices(std::move(services)), FShortcuts(FServices.Compare)
{
}

MainController::~MainController() = default;

void MainController::AttachViews(IShortcutListView* list, IShortcutDialog* dialog)
{
    FList = list;
    FDialog = dialog;
}

void MainController::FormCreate()
{
    LoadOptions();
    LoadShortcuts();
    RefreshShortcutList();
}

bool MainController::FormClose()
{
    if (!TrySaveSettings())
        return false;
    EndCommands();
    // The entries would point at freed bindings; nothing reads them again.
    while (!FShortcuts.Empty())
        FShortcuts.Delete(FShortcuts.Count() - 1);
    FBindings.clear();
    return true;
}

std::string MainController::SaveSettingsQuietly()
{
    try {
        SaveSettings();
        return {};
    } catch (const VantrooError& error) {
        return error.what();
    }
}

// ---- settings file -------------------------------------------------------

void MainController::LoadOptions()
{
    const IniFile ini(FServices.Storage.Read(FServices.SettingsPath).value_or(""));
    FWarnWeakKey = ini.ReadBool(kOptions, "WarnWeakKey", true);
    FConfirmExit = ini.ReadBool(kOptions, "ConfirmExit", true);
    FDClickEdits = ini.ReadBool(kOptions, "DClickEdits", false);
    FRunOnStarup = ini.ReadBool(kOptions, "RunOnStarup", true);
}

void MainController::LoadShortcuts()
{
    const IniFile ini(FServices.Storage.Read(FServices.SettingsPath).value_or(""));
    const std::int32_t count = std::min(ini.ReadInteger(kShortcuts, "Count", 0), kMaxLoadedShortcuts);
    std::vector<ShortcutTable::Entry> loaded;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string index = std::to_string(i);
        TfisHotKey* binding = NewBinding(ini.ReadString(kShortcuts, index + "Path", kDefaultPath));
        binding->SetKey(TShortCut(ini.ReadInteger(kShortcuts, index + "ShortCut", 0) & 0xFFFF));
        // Enabled whatever the code: a refused key stays in the table,
        // unregistered, and is written back unchanged.
        binding->SetEnabled(true);
        loaded.push_back({binding->Data(), binding});
    }
    FShortcuts.AddAll(std::move(loaded));
}

void MainController::SaveSettings()
{
    IniFile ini(FServices.Storage.Read(FServices.SettingsPath).value_or(""));
    ini.WriteBool(kOptions, "WarnWeakKey", FWarnWeakKey);
    ini.WriteBool(kOptions, "ConfirmExit", FConfirmExit);
    ini.WriteBool(kOptions, "DClickEdits", FDClickEdits);
    ini.WriteBool(kOptions, "RunOnStarup", FRunOnStarup);
    ini.EraseSection(kShortcuts);
    if (!FShortcuts.Empty()) {
        ini.WriteUnsigned(kShortcuts, "Count", std::uint32_t(FShortcuts.Count()));
        for (int i = 0; i < FShortcuts.Count(); ++i) {
            const std::string index = std::to_string(i);
            const auto& entry = FShortcuts[i];
            try {
                ini.WriteString(kShortcuts, index + "Path", entry.Path);
            } catch (const std::invalid_argument&) {
                throw VantrooError("Unable to write to " + FServices.SettingsPath);
            }
            ini.WriteUnsigned(kShortcuts, index + "ShortCut", entry.HotKey->Key());
        }
    }
    FServices.Storage.Write(FServices.SettingsPath, ini.Text());
    if (FRunOnStarup)
        FServices.StartupEntry.Write();
    else
        FServices.StartupEntry.Remove();
}

bool MainController::TrySaveSettings()
{
    try {
        SaveSettings();
        return true;
    } catch (const VantrooError& error) {
        FServices.Messages.ShowError(error.what());
        return false;
    }
}

// ---- table and folders ---------------------------------------------------

TfisHotKey* MainController::NewBinding(const std::string& path)
{
    FBindings.push_back(std::make_unique<TfisHotKey>(FServices.Registrar));
    TfisHotKey* binding = FBindings.back().get();
    binding->SetData(path);
    binding->SetOnHotKey([this](TfisHotKey* sender) { ShortcutHotKey(sender); });
    return binding;
}

void MainController::FreeBinding(TfisHotKey* binding)
{
    auto it = std::find_if(FBindings.begin(), FBindings.end(),
                           [binding](const auto& owned) { return owned.get() == binding; });
    if (it != FBindings.end())
        FBindings.erase(it);
}

bool MainController::AddShortcut(const std::string& path, TShortCut key)
{
    TfisHotKey* binding = NewBinding(path);
    binding->SetEnabled(key != 0);
    binding->SetKey(key);
    if (binding->Registered() || key == 0) {
        FShortcuts.Add(path, binding);
        return true;
    }
    FreeBinding(binding);
    return false;
}

void MainController::ShortcutHotKey(TfisHotKey* sender)
{
    // Copied: the dialog below runs a nested event loop in which the
    // binding may be deleted.
    const std::string path = sender->Data();
    OpenFolder(path);
}

void MainController::OpenFolder(const std::string& path)
{
    if (FServices.Shell.IsFolder(path)) {
        FServices.Shell.Explore(path);
        return;
    }
    FServices.Messages.ShowMessage("The folder \"" + path +
                                   "\" does not exist or is inaccessible. Please open the Vantroo "
                                   "configuration tab to delete or edit this folder shortcut.");
}

// ---- list view -----------------------------------------------------------

std::string MainController::RowText(int index) const
{
    const auto& entry = FShortcuts[index];
    const TShortCut key = entry.HotKey->Key();
    if (key == 0)
        return "(No HotKey)\t" + entry.Path;
    return ShortCutToText(key, FServices.KeyLabels) + "\t" + entry.Path;
}

void MainController::RefreshShortcutList()
{
    if (!FList)
        return;
    int selected = FList->SelectedIndex();
    if (FShortcuts.Empty()) {
        FList->SetRows({});
        FList->SetStatusText(kNoShortcutsStatus);
        FList->SetEditDeleteEnabled(false);
        return;
    }
    FList->SetStatusText("");
    std::vector<std::string> rows;
    rows.reserve(std::size_t(FShortcuts.Count()));
    for (int i = 0; i < FShortcuts.Count(); ++i)
        rows.push_back(RowText(i));
    FList->SetRows(rows);
    selected = std::min(selected, FShortcuts.Count() - 1);
    FList->SetSelectedIndex(selected);
    FList->SetEditDeleteEnabled(FList->SelectedIndex() >= 0);
}

void MainController::ListSelectionChanged()
{
    if (FList)
        FList->SetEditDeleteEnabled(FList->SelectedIndex() >= 0);
}

// ---- commands ------------------------------------------------------------

void MainController::EndCommands()
{
    FEnding = true;
    FWaitingCommands.clear();
}

void MainController::RunDialogCommand(const std::function<void()>& command)
{
    if (FEnding)
        return;
    if (FDialogBusy) {
        FWaitingCommands.push_back(command);
        return;
    }
    FDialogBusy = true;
    try {
        command();
    } catch (...) {
        FDialogBusy = false;
        throw;
    }
    FDialogBusy = false;
    if (!FEnding && !FWaitingCommands.empty()) {
        auto next = std::move(FWaitingCommands.front());
        FWaitingCommands.pop_front();
        RunDialogCommand(next);
    }
}

bool MainController::AnswerPassesChecks()
{
    if (FDialog->Folder().empty()) {
        FServices.Messages.ShowMessage("You must define a folder.");
        return false;
    }
    const TShortCut key = FDialog->Key();
    if (FWarnWeakKey && key != 0 && ShortCutToKey(key).Shift.Count() < 2 &&
        !FServices.Messages.AskYesNo("Shortcut Warning", kWeakKeyWarning))
        return false;
    if (!FServices.Shell.IsFolder(FDialog->Folder()) &&
        !FServices.Messages.AskYesNo("Folder Warning", kFolderWarning))
        return false;
    return true;
}

void MainController::ButtonNewClick()
{
    CreateShortcut("");
}

void MainController::CreateShortcut(const std::string& initialPath)
{
    RunDialogCommand([this, initialPath] { DoCreateShortcut(initialPath); });
}

void MainController::NewShortcutRequest(const std::string& path, std::function<void()> done)
{
    RunDialogCommand([this, path, done = std::move(done)] {
        DoCreateShortcut(path);
        if (done)
            done();
    });
}

void MainController::DoCreateShortcut(const std::string& initialPath)
{
    if (!FDialog)
        return;
    FDialog->SetCaption("New Folder Shortcut - Vantroo");
    FDialog->SetKey(0);
    FDialog->SetFolder(initialPath);
    for (;;) {
        FDialog->SetInitialFocus(initialPath.empty() ? IShortcutDialog::Focus::Folder
                                                     : IShortcutDialog::Focus::Key);
        if (!FDialog->Execute())
            return;
        if (!AnswerPassesChecks())
            continue;
        if (!AddShortcut(FDialog->Folder(), FDialog->Key())) {
            FServices.Messages.ShowMessage(kUnableToRegister);
            continue;
        }
        RefreshShortcutList();
        TrySaveSettings();
        return;
    }
}

void MainController::ButtonEditClick()
{
    RunDialogCommand([this] { DoEdit(); });
}

void MainController::DoEdit()
{
    if (!FDialog || !FList)
        return;
    const int index = FList->SelectedIndex();
    if (index < 0 || index >= FShortcuts.Count())
        return;
    FDialog->SetCaption("Edit Folder Shortcut - Vantroo");
    TfisHotKey* binding = FShortcuts[index].HotKey;
    const TShortCut oldKey = binding->Key();
    FDialog->SetKey(oldKey);
    FDialog->SetFolder(binding->Data());
    for (;;) {
        FDialog->SetInitialFocus(IShortcutDialog::Focus::Folder);
        if (!FDialog->Execute())
            return;
        if (!AnswerPassesChecks())
            continue;
        binding->SetKey(FDialog->Key());
        if (binding->Key() == 0) {
            binding->SetEnabled(false);
        } else {
            binding->SetEnabled(true);
            if (!binding->Registered()) {
                FServices.Messages.ShowMessage(kUnableToRegister);
                binding->SetKey(oldKey);
                continue;
            }
        }
        binding->SetData(FDialog->Folder());
        FShortcuts.Delete(index);
        FShortcuts.Add(binding->Data(), binding);
        FList->SetSelectedIndex(-1);
        RefreshShortcutList();
        TrySaveSettings();
        return;
    }
}

void MainController::ButtonDeleteClick()
{
    if (!FList)
        return;
    const int index = FList->SelectedIndex();
    if (index < 0 || index >= FShortcuts.Count())
        return;
    TfisHotKey* binding = FShortcuts[index].HotKey;
    FShortcuts.Delete(index);
    FreeBinding(binding);
    std::string error = SaveSettingsQuietly();
    // Rebuilt whether or not the file was written, so no row outlives its entry.
    RefreshShortcutList();
    if (!error.empty())
        FServices.Messages.ShowError(error);
}

void MainController::RzTabbedListBox1DblClick()
{
    if (!FList)
        return;
    const int index = FList->SelectedIndex();
    if (index < 0 || index >= FShortcuts.Count())
        return;
    if (FDClickEdits) {
        ButtonEditClick();
        return;
    }
    // Unlike a hot key, no existence test and no message here.
    FServices.Shell.Explore(FShortcuts[index].HotKey->Data());
}

// ---- tray menu -----------------------------------------------------------

std::vector<TrayFolderItem> MainController::TrayFolderItems() const
{
    std::vector<TrayFolderItem> items;
    items.reserve(std::size_t(FShortcuts.Count()));
    for (int i = 0; i < FShortcuts.Count(); ++i) {
        const auto& entry = FShortcuts[i];
        const TShortCut key = entry.HotKey->Key();
        items.push_back({entry.Path, key, key ? ShortCutToText(key, FServices.KeyLabels) : ""});
    }
    return items;
}

}  // namespace vantroo
