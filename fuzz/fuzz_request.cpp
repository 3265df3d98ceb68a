// The request channel's parser, fed as the server reads a client: in pieces
// of any size, never more than one byte past the size cap, then possibly the
// end of sending. The outcome must not depend on how the bytes were cut, and
// must be the request the rules define.
//
// Input: a byte saying whether the client ends its sending side, then the
// piece sizes and the bytes (FuzzedDataProvider).

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/RequestServer.h"

using vantroo::kMaxRequestPathBytes;
using vantroo::ParseRequestBlock;
using vantroo::RequestBlock;
using State = RequestBlock::State;

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_request: %s\n", what);
    std::abort();
}

// The rules, stated on the whole stream.
RequestBlock Expected(const std::string& stream, bool endOfSending)
{
    const std::string head = stream.substr(0, kMaxRequestPathBytes + 1);
    const std::size_t zero = head.find('\0');
    if (zero != std::string::npos)
        return {State::Complete, head.substr(0, zero)};
    if (head.size() > kMaxRequestPathBytes)
        return {State::Invalid, {}};
    if (!endOfSending)
        return {State::Incomplete, {}};
    if (head.empty())
        return {State::Invalid, {}};
    return {State::Complete, head};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool endOfSending = in.ConsumeBool();
    // Small inputs stretched past the cap now and then, so the limit is met.
    const std::size_t padding = in.ConsumeBool() ? kMaxRequestPathBytes - 4 : 0;
    std::string stream(padding, 'p');

    // Read as the server does: append a piece, look, stop once decided.
    std::string buffer;
    RequestBlock result;
    std::size_t offset = 0;
    while (true) {
        if (offset == stream.size()) {
            if (in.remaining_bytes() == 0)
                break;
            stream += in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, 64));
        }
        const std::size_t room = kMaxRequestPathBytes + 1 - buffer.size();
        const std::size_t piece = std::min({stream.size() - offset, room,
                                            std::size_t(in.ConsumeIntegralInRange(1, 8192))});
        buffer.append(stream, offset, piece);
        offset += piece;
        result = ParseRequestBlock(buffer, false);
        if (result.Status != State::Incomplete)
            break;
        if (buffer.size() > kMaxRequestPathBytes)
            Fail("more than the cap buffered without a decision");
    }
    if (result.Status == State::Incomplete)
        result = ParseRequestBlock(buffer, endOfSending);

    const RequestBlock expected = Expected(stream, endOfSending);
    if (result.Status != expected.Status)
        Fail("the outcome differs from the rules");
    if (result.Status == State::Complete) {
        if (result.Path != expected.Path)
            Fail("the path differs from the rules");
        if (result.Path.size() > kMaxRequestPathBytes || result.Path.find('\0') != std::string::npos)
            Fail("a path over the cap or with a zero byte was accepted");
    }
    // The buffer seen at once decides the same.
    const RequestBlock whole = ParseRequestBlock(buffer, endOfSending || result.Status != State::Incomplete);
    if (result.Status != State::Incomplete && (whole.Status != result.Status || whole.Path != result.Path))
        Fail("the outcome depends on how the bytes were cut");
    return 0;
}
