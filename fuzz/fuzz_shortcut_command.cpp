// The blocks of the command line's shortcut commands, as the running copy
// receives them from any program of the user and the command line receives
// the answer: any bytes decode to a command (or answer) or to nothing, never
// more than was sent, and what decodes is encoded again to the same block.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/ShortcutCommand.h"

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_shortcut_command: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view block(reinterpret_cast<const char*>(data), size);
    if (const auto command = vantroo::DecodeShortcutCommand(block)) {
        if (command->Folder.size() + command->KeyText.value_or("").size() > size)
            Fail("a command larger than its block");
        if (vantroo::EncodeShortcutCommand(*command) != block)
            Fail("a command does not encode to the block it came from");
    }
    if (const auto answer = vantroo::DecodeShortcutCommandAnswer(block)) {
        if (vantroo::DecodeShortcutCommandAnswer(vantroo::EncodeShortcutCommandAnswer(*answer)) != answer)
            Fail("an answer does not survive encoding");
    }
    return 0;
}
