// Another program's Open or Save dialog, for the tests that take it to a
// folder: each common dialog style, titled "Dialog under test", reporting
// its current folder to a file as it changes and its answer when it ends.
//
//     file_dialog.exe STYLE FOLDER NAME REPORT
//
// STYLE: save-old, open-old (GetSaveFileName/GetOpenFileName without the
// Explorer style), save-explorer, open-explorer, save-vista, open-vista
// (IFileSaveDialog/IFileOpenDialog), pick-vista (IFileOpenDialog choosing a
// folder), box (a message box: no file dialog). NAME "-" for none. The
// report's lines: "folder PATH", then "response ok PATH" or "response
// cancel".

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

namespace {

std::wstring gReport;
std::wstring gLastFolder;

void Report(const std::wstring& line)
{
    if (FILE* file = _wfopen(gReport.c_str(), L"ab")) {
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), nullptr, 0, nullptr, nullptr);
        std::string utf8(std::size_t(n), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), utf8.data(), n, nullptr, nullptr);
        std::fprintf(file, "%s\n", utf8.c_str());
        std::fclose(file);
    }
}

void ReportFolder(const std::wstring& folder)
{
    if (folder.empty() || folder == gLastFolder)
        return;
    gLastFolder = folder;
    Report(L"folder " + folder);
}

// GetOpenFileName's hook: polls the folder, which the Explorer style tells
// through CDM_GETFOLDERPATH and the old style as the current folder.
UINT_PTR CALLBACK Hook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    static bool explorer = false;
    if (message == WM_INITDIALOG) {
        explorer = (reinterpret_cast<OPENFILENAMEW*>(lParam)->Flags & OFN_EXPLORER) != 0;
        ::SetTimer(dialog, 1, 30, nullptr);
    } else if (message == WM_TIMER) {
        wchar_t folder[MAX_PATH] = {};
        if (explorer)
            ::SendMessageW(::GetParent(dialog), CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
        else
            ::GetCurrentDirectoryW(MAX_PATH, folder);
        ReportFolder(folder);
    }
    return 0;
}

int CommonDialog(bool save, bool explorer, const std::wstring& folder, const std::wstring& name)
{
    wchar_t file[MAX_PATH] = {};
    name.copy(file, MAX_PATH - 1);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.lpstrFilter = L"All files\0*.*\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrInitialDir = folder.c_str();
    dialog.lpstrTitle = L"Dialog under test";
    dialog.Flags = OFN_ENABLEHOOK | (explorer ? OFN_EXPLORER : 0) | (save ? 0 : OFN_FILEMUSTEXIST);
    dialog.lpfnHook = Hook;
    if (!explorer)
        ::SetCurrentDirectoryW(folder.c_str());
    const BOOL ok = save ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
    Report(ok ? L"response ok " + std::wstring(file) : L"response cancel");
    return 0;
}

// IFileDialog's events: only the change of folder is told.
class Events : public IFileDialogEvents {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IFileDialogEvents) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override
    {
        IShellItem* item = nullptr;
        if (SUCCEEDED(dialog->GetFolder(&item))) {
            wchar_t* path = nullptr;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
                ReportFolder(path);
                ::CoTaskMemFree(path);
            }
            item->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return S_OK; }
};

int ItemDialog(bool save, bool pickFolders, const std::wstring& folder, const std::wstring& name)
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IFileDialog* dialog = nullptr;
    if (FAILED(::CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  save ? IID_IFileSaveDialog : IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog))))
        return 3;
    Events events;
    DWORD cookie = 0;
    dialog->Advise(&events, &cookie);
    // Wine's folder chooser keeps a title of its own.
    dialog->SetTitle(L"Dialog under test");
    if (pickFolders) {
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        dialog->SetOptions(options | FOS_PICKFOLDERS);
    } else {
        const COMDLG_FILTERSPEC types[] = {{L"All files", L"*.*"}};
        dialog->SetFileTypes(1, types);
    }
    IShellItem* start = nullptr;
    if (SUCCEEDED(::SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&start)))) {
        dialog->SetFolder(start);
        start->Release();
    }
    if (!name.empty())
        dialog->SetFileName(name.c_str());
    const HRESULT shown = dialog->Show(nullptr);
    std::wstring answer = L"response cancel";
    IShellItem* result = nullptr;
    if (SUCCEEDED(shown) && SUCCEEDED(dialog->GetResult(&result))) {
        wchar_t* path = nullptr;
        result->GetDisplayName(SIGDN_FILESYSPATH, &path);
        answer = L"response ok " + std::wstring(path ? path : L"");
        ::CoTaskMemFree(path);
        result->Release();
    }
    Report(answer);
    dialog->Release();
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 5)
        return 2;
    const std::wstring style = argv[1], folder = argv[2], name = std::wstring(argv[3]) == L"-" ? L"" : argv[3];
    gReport = argv[4];
    if (style == L"box") {
        Report(L"folder " + folder);
        ::MessageBoxW(nullptr, L"No file dialog", L"Dialog under test", MB_OK);
        Report(L"response ok");
        return 0;
    }
    const bool save = style.rfind(L"save", 0) == 0;
    if (style == L"save-old" || style == L"open-old")
        return CommonDialog(save, false, folder, name);
    if (style == L"save-explorer" || style == L"open-explorer")
        return CommonDialog(save, true, folder, name);
    return ItemDialog(save, style == L"pick-vista", folder, name);
}
