#include "platform/win32/FileStorage.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/Text.h"

namespace vantroo {

namespace {

std::wstring FolderOf(const std::wstring& path)
{
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

class Handle {
public:
    explicit Handle(HANDLE handle) : FHandle(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return FHandle; }
    bool Close()
    {
        if (!Valid())
            return true;
        const bool closed = ::CloseHandle(FHandle) != 0;
        FHandle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE FHandle;
};

class SystemCodePage : public ICodePage {
public:
    explicit SystemCodePage(unsigned codePage) : FCodePage(codePage) {}
    std::string ToUtf8(std::string_view bytes) const override { return FromCodePage(bytes, FCodePage); }
    std::optional<std::string> FromUtf8(std::string_view utf8) const override { return ToCodePage(utf8, FCodePage); }

private:
    unsigned FCodePage;
};

bool Busy(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Runs attempt until it succeeds, or fails otherwise than by another
// program's hold on the file, or that hold has lasted about patienceMs:
// soon at first, then less and less often.
template <typename Attempt>
bool RetryWhileBusy(Attempt attempt, DWORD patienceMs)
{
    DWORD waited = 0;
    for (DWORD pause = 25;; pause = std::min<DWORD>(pause * 2, 800)) {
        if (attempt())
            return true;
        if (!Busy(::GetLastError()) || waited >= patienceMs)
            return false;
        ::Sleep(pause);
        waited += pause;
    }
}

// A backup or sync tool at logon may hold the file for seconds.
constexpr DWORD kReadPatienceMs = 5000;
constexpr DWORD kReplacePatienceMs = 1000;

// The system's words for an error, without the full stop and line end.
std::string ErrorText(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer)
        ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(error) : Narrow(text);
}

StoredFileState ReadWholeFile(const std::wstring& path, std::string& bytes, std::string& reason)
{
    HANDLE opened = INVALID_HANDLE_VALUE;
    RetryWhileBusy(
        [&] {
            opened = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            return opened != INVALID_HANDLE_VALUE;
        },
        kReadPatienceMs);
    Handle file(opened);
    if (!file.Valid()) {
        const DWORD error = ::GetLastError();
        reason = ErrorText(error);
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? StoredFileState::Missing
                                                                              : StoredFileState::Unreadable;
    }
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr)) {
            reason = ErrorText(::GetLastError());
            return StoredFileState::Unreadable;
        }
        if (n == 0)
            return StoredFileState::Read;
        bytes.append(buffer, n);
    }
}

}  // namespace

DecodedSettings DecodeSettingsText(const std::string& bytes, unsigned codePage)
{
    return DecodeSettingsBytes(bytes, SystemCodePage(codePage));
}

std::string EncodeSettingsText(const std::string& text, SettingsEncoding read, unsigned codePage)
{
    return EncodeSettingsBytes(text, read, SystemCodePage(codePage));
}

bool MakeFolders(const std::wstring& path)
{
    if (path.empty())
        return true;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::wstring parent = FolderOf(path);
    if (parent != path && !parent.empty() && parent.back() != L':' && !MakeFolders(parent))
        return false;
    return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

StoredText Win32FileStorage::ReadText(const std::string& path)
{
    StoredText read;
    std::string bytes;
    read.State = ReadWholeFile(Widen(path), bytes, read.Reason);
    if (read.State == StoredFileState::Missing)
        FEncodings.erase(path);
    if (read.State != StoredFileState::Read)
        return read;
    read.Reason.clear();
    DecodedSettings decoded = DecodeSettingsText(bytes);
    FEncodings[path] = decoded.Encoding;
    read.Text = std::move(decoded.Text);
    return read;
}

void Win32FileStorage::Write(const std::string& path, const std::string& contents)
{
    const std::string errorMessage = "Unable to write to " + path;
    const std::wstring target = Widen(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        throw VantrooError(errorMessage);
    if (!MakeFolders(FolderOf(target)))
        throw VantrooError(errorMessage);

    // One fixed name beside the file: a save killed half-way leaves at most
    // this one file, which the next save overwrites.
    const std::wstring temporary = target + L".new";
    const auto encoding = FEncodings.find(path);
    const std::string bytes =
        EncodeSettingsText(contents, encoding == FEncodings.end() ? SettingsEncoding::Ansi : encoding->second);
    {
        Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid())
            throw VantrooError(errorMessage);
        std::size_t done = 0;
        bool written = true;
        while (written && done < bytes.size()) {
            DWORD n = 0;
            written = ::WriteFile(file.Get(), bytes.data() + done, DWORD(bytes.size() - done), &n, nullptr) && n > 0;
            done += n;
        }
        written = written && ::FlushFileBuffers(file.Get());
        if (!file.Close() || !written) {
            ::DeleteFileW(temporary.c_str());
            throw VantrooError(errorMessage);
        }
    }
    if (!RetryWhileBusy([&] {
            return ::MoveFileExW(temporary.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        }, kReplacePatienceMs)) {
        ::DeleteFileW(temporary.c_str());
        throw VantrooError(errorMessage);
    }
}

}  // namespace vantroo
