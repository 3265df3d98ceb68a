#include "platform/win32/FileStorage.h"

#include <windows.h>

#include "platform/win32/Text.h"

namespace vantroo {

namespace {

bool StartsWithBom(const std::string& bytes)
{
    return bytes.compare(0, 3, kUtf8Bom) == 0;
}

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

}  // namespace

std::string DecodeSettingsText(const std::string& bytes, unsigned codePage)
{
    if (StartsWithBom(bytes))
        return bytes.substr(3);
    return FromCodePage(bytes, codePage);
}

std::string EncodeSettingsText(const std::string& text, unsigned codePage)
{
    // Text that itself begins with the mark's letters would read back as
    // UTF-8: it gets the mark.
    if (auto ansi = ToCodePage(text, codePage); ansi && !StartsWithBom(*ansi))
        return *ansi;
    return kUtf8Bom + text;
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
    Handle file(::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr))
            return std::nullopt;
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return DecodeSettingsText(bytes);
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
    const std::string bytes = EncodeSettingsText(contents);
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
    if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(temporary.c_str());
        throw VantrooError(errorMessage);
    }
}

}  // namespace vantroo
