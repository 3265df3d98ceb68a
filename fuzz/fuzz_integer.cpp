// ParseInteger against a plain reference reading of the same rules, written
// for clarity (whole digit strings, 64-bit arithmetic) rather than speed.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/IniFile.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDecimal(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHex(char c)
{
    return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<std::int32_t> Reference(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string_view rest = text.substr(i);

    bool hex = false;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        hex = true;
        rest.remove_prefix(2);
    } else if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X")) {
        hex = true;
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return std::nullopt;
    for (char c : rest)
        if (!(hex ? IsHex(c) : IsDecimal(c)))
            return std::nullopt;

    // Leading zeros are not significant in either base.
    const std::size_t first = rest.find_first_not_of('0');
    const std::string_view significant = first == std::string_view::npos ? "" : rest.substr(first);
    std::uint64_t magnitude = 0;
    if (hex) {
        if (significant.size() > 8)
            return std::nullopt;
        if (!significant.empty())
            magnitude = std::strtoull(std::string(significant).c_str(), nullptr, 16);
        const std::uint32_t pattern = std::uint32_t(magnitude);
        return std::int32_t(negative ? std::uint32_t(0) - pattern : pattern);
    }
    if (significant.size() > 10)
        return std::nullopt;
    if (!significant.empty())
        magnitude = std::strtoull(std::string(significant).c_str(), nullptr, 10);
    if (magnitude > (negative ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    return negative ? std::int32_t(-std::int64_t(magnitude)) : std::int32_t(magnitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = Reference(text);
    // Two defaults, so that a parsed value equal to one default still shows.
    for (const std::int32_t defaultValue : {std::int32_t(-7), std::int32_t(123456789)}) {
        const std::int32_t got = vantroo::ParseInteger(text, defaultValue);
        const std::int32_t want = expected.value_or(defaultValue);
        if (got != want) {
            std::fprintf(stderr, "ParseInteger(\"%.*s\", %d) = %d, expected %d\n", int(size),
                         text.data(), defaultValue, got, want);
            std::abort();
        }
    }
    return 0;
}
