#include "ui/win32/Win32Views.h"

#include <windows.h>

#include <cstring>

namespace vantroo {

namespace {

std::wstring ToWide(UINT codePage, const char* bytes, std::size_t size)
{
    if (size == 0)
        return {};
    const int length = MultiByteToWideChar(codePage, 0, bytes, int(size), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes, int(size), wide.data(), length);
    return wide;
}

}  // namespace

std::wstring Widen(const std::string& utf8)
{
    return ToWide(CP_UTF8, utf8.data(), utf8.size());
}

std::string Narrow(const std::wstring& utf16)
{
    if (utf16.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::string CopyDataPath(std::uintptr_t dwData, const void* data, std::size_t size)
{
    if (!data)
        return {};
    const char* bytes = static_cast<const char*>(data);
    const void* zero = std::memchr(bytes, 0, size);
    const std::size_t length = zero ? std::size_t(static_cast<const char*>(zero) - bytes) : size;
    if (dwData == kCopyDataUtf8Path)
        return Narrow(Widen(std::string(bytes, length)));  // invalid sequences made visible, not passed on
    return Narrow(ToWide(CP_ACP, bytes, length));
}

}  // namespace vantroo
