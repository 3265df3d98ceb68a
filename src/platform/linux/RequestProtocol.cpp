// The request channel's wire format, shared by the server in Vantroo and the
// light clients (see RequestServer.h); no Qt here, so a client links none.

#include "platform/linux/RequestServer.h"

namespace vantroo {

std::string RequestSocketPath(const std::string& runtimeDir)
{
    return runtimeDir + "/" + kRequestSocketName;
}

std::string HotKeyRequest(std::uint16_t code)
{
    return "hotkey " + std::to_string(code);
}

std::optional<std::uint16_t> ParseShortcutCode(std::string_view digits)
{
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value == 0 || value > 0xFFFF)
        return std::nullopt;
    return std::uint16_t(value);
}

std::optional<std::uint16_t> HotKeyRequestCode(std::string_view request)
{
    constexpr std::string_view prefix = "hotkey ";
    if (request.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    return ParseShortcutCode(request.substr(prefix.size()));
}

namespace {

constexpr std::string_view kCommandPrefix = "command ";

}  // namespace

std::string ShortcutCommandRequest(std::string_view block)
{
    return std::string(kCommandPrefix) + std::string(block);
}

std::optional<std::string> ShortcutCommandOfRequest(std::string_view request)
{
    if (request.substr(0, kCommandPrefix.size()) != kCommandPrefix)
        return std::nullopt;
    return std::string(request.substr(kCommandPrefix.size()));
}

std::optional<std::string> RequestInEnvelope(std::string_view controlRequest)
{
    if (controlRequest.substr(0, kTakenRequestPrefix.size()) != kTakenRequestPrefix)
        return std::nullopt;
    return std::string(controlRequest.substr(kTakenRequestPrefix.size()));
}

RequestBlock ParseRequestBlock(std::string_view bytes, bool endOfSending)
{
    // The envelope's bytes do not count against the path's.
    const std::size_t envelope = 1 + kTakenRequestPrefix.size();
    const bool enveloped = bytes.size() >= envelope && bytes[0] == kControlRequestMark &&
                           bytes.substr(1, kTakenRequestPrefix.size()) == kTakenRequestPrefix;
    const std::size_t limit = kMaxRequestPathBytes + (enveloped ? envelope : 0);
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos) {
        if (zero > limit)
            return {RequestBlock::State::Invalid, {}};
        return {RequestBlock::State::Complete, std::string(bytes.substr(0, zero))};
    }
    if (bytes.size() > limit)
        return {RequestBlock::State::Invalid, {}};
    if (!endOfSending)
        return {RequestBlock::State::Incomplete, {}};
    // Without a zero byte the whole block is the path; sending nothing is no request.
    if (bytes.empty())
        return {RequestBlock::State::Invalid, {}};
    return {RequestBlock::State::Complete, std::string(bytes)};
}

}  // namespace vantroo
