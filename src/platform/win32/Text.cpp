#include "platform/win32/Text.h"

#include <windows.h>

namespace vantroo {

namespace {

std::wstring ToWide(std::string_view bytes, unsigned codePage)
{
    if (bytes.empty())
        return {};
    const int size = int(bytes.size());
    const int n = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(std::size_t(n), L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), n);
    return wide;
}

}  // namespace

std::wstring Widen(std::string_view utf8)
{
    return ToWide(utf8, CP_UTF8);
}

std::string Narrow(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int size = int(wide.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::string FromCodePage(std::string_view bytes, unsigned codePage)
{
    return Narrow(ToWide(bytes, codePage));
}

std::optional<std::string> ToCodePage(std::string_view utf8, unsigned codePage)
{
    const std::wstring wide = Widen(utf8);
    if (wide.empty())
        return std::string();
    const int size = int(wide.size());
    BOOL usedDefault = FALSE;
    const int n = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                                        nullptr, &usedDefault);
    if (n <= 0 || usedDefault)
        return std::nullopt;
    std::string bytes(std::size_t(n), '\0');
    ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), n, nullptr,
                          &usedDefault);
    // Some code pages map a character to bytes that read back as another
    // one; only an exact round trip counts.
    if (usedDefault || ToWide(bytes, codePage) != wide)
        return std::nullopt;
    return bytes;
}

}  // namespace vantroo
