#include "platform/win32/FileStorage.h"

#include <windows.h>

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
// program's hold on the file, or that hold has lasted about a second.
template <typename Attempt>
bool RetryWhileBusy(Attempt attempt)
{
    for (int tries = 0;; ++tries) {
        if (attempt())
            return true;
        if (!Busy(::GetLastError()) || tries == 20)
            return false;
        ::Sleep(50);
    }
}

enum class ReadOutcome { Read, Missing, Unreadable };

ReadOutcome ReadWholeFile(const std::wstring& path, std::string& bytes)
{
    HANDLE opened = INVALID_HANDLE_VALUE;
    RetryWhileBusy([&] {
        opened = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return opened != INVALID_HANDLE_VALUE;
    });
    Handle file(opened);
    if (!file.Valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadOutcome::Missing
                                                                              : ReadOutcome::Unreadable;
    }
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr))
            return ReadOutcome::Unreadable;
        if (n == 0)
            return ReadOutcome::Read;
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

std::optional<std::string> Win32FileStorage::Read(const std::string& path)
{
    FUnreadable.erase(path);
    std::string bytes;
    switch (ReadWholeFile(Widen(path), bytes)) {
    case ReadOutcome::Missing:
        FEncodings.erase(path);
        return std::nullopt;
    case ReadOutcome::Unreadable:
        FUnreadable.insert(path);
        return std::nullopt;
    case ReadOutcome::Read:
        break;
    }
    DecodedSettings decoded = DecodeSettingsText(bytes);
    FEncodings[path] = decoded.Encoding;
    return std::move(decoded.Text);
}

void Win32FileStorage::Write(const std::string& path, const std::string& contents)
{
    const std::string errorMessage = "Unable to write to " + path;
    const std::wstring target = Widen(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        throw VantrooError(errorMessage);
    if (FUnreadable.count(path) || !MakeFolders(FolderOf(target)))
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
        })) {
        ::DeleteFileW(temporary.c_str());
        throw VantrooError(errorMessage);
    }
}

}  // namespace vantroo
