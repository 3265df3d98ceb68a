#include "core/ShortcutCommand.h"

#include <algorithm>
#include <charconv>

#include "core/Texts.h"

namespace vantroo {

namespace {

constexpr std::string_view kList = "--list";
constexpr std::string_view kAdd = "--add";
constexpr std::string_view kRemove = "--remove";
constexpr std::string_view kOpen = "--open";
constexpr std::string_view kForce = "--force";
constexpr std::string_view kZeroTerminated = "-z";

// A field longer than this is no field of a request: the channel carries
// blocks of a few kilobytes (a path); an answer lists the whole table.
constexpr std::size_t kMaxFieldBytes = 64 * 1024 * 1024;

void PutField(std::string& block, std::string_view field)
{
    block += std::to_string(field.size());
    block += ':';
    block += field;
}

// Reads one field from the front of rest; nullopt when rest does not begin
// with a whole one.
std::optional<std::string> TakeField(std::string_view& rest)
{
    const std::size_t colon = rest.find(':');
    // One spelling per length ("04" is none), so a block is read one way only.
    if (colon == std::string_view::npos || colon == 0 || colon > 9 || (colon > 1 && rest[0] == '0'))
        return std::nullopt;
    std::size_t size = 0;
    const auto [end, status] = std::from_chars(rest.data(), rest.data() + colon, size);
    if (status != std::errc() || end != rest.data() + colon || size > kMaxFieldBytes ||
        size > rest.size() - colon - 1)
        return std::nullopt;
    std::string field(rest.substr(colon + 1, size));
    rest.remove_prefix(colon + 1 + size);
    return field;
}

std::optional<std::vector<std::string>> Fields(std::string_view block, std::size_t count,
                                               std::size_t most = 0)
{
    std::vector<std::string> fields;
    while (!block.empty()) {
        auto field = TakeField(block);
        if (!field)
            return std::nullopt;
        fields.push_back(std::move(*field));
    }
    if (fields.size() < count || fields.size() > std::max(count, most))
        return std::nullopt;
    return fields;
}

}  // namespace

std::string TrimmedFolder(std::string_view folder)
{
    const std::size_t first = folder.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return std::string(folder.substr(first, folder.find_last_not_of(" \t") - first + 1));
}

std::string CanonicalFolder(std::string_view input, PathStyle style)
{
    const std::string folder = TrimmedFolder(input);
    if (folder.empty())
        return folder;
    const bool windows = style == PathStyle::Windows;
    const char separator = windows ? '\\' : '/';
    auto isSeparator = [windows](char c) { return c == '/' || (windows && c == '\\'); };

    // The root, which no ".." climbs out of, and whether there is one.
    std::string root;
    bool absolute = false;
    bool rootTakesSeparator = false;  // a share's root has none at its end
    std::size_t at = 0;
    auto name = [&]() {
        const std::size_t start = at;
        while (at < folder.size() && !isSeparator(folder[at]))
            ++at;
        return folder.substr(start, at - start);
    };
    auto skipSeparators = [&]() {
        while (at < folder.size() && isSeparator(folder[at]))
            ++at;
    };
    if (windows && folder.size() >= 2 && isSeparator(folder[0]) && isSeparator(folder[1])) {
        // \\server\share: both names belong to the root.
        at = 2;
        root = "\\\\" + name();
        skipSeparators();
        if (at < folder.size())
            root += "\\" + name();
        absolute = true;
        rootTakesSeparator = true;
    } else if (windows && folder.size() >= 2 && folder[1] == ':' &&
               ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'))) {
        root = folder.substr(0, 2);
        at = 2;
        absolute = at < folder.size() && isSeparator(folder[at]);
        if (absolute)
            root += '\\';
    } else if (isSeparator(folder[0])) {
        root = std::string(1, separator);
        absolute = true;
    }

    std::vector<std::string> names;
    for (skipSeparators(); at < folder.size(); skipSeparators()) {
        std::string part = name();
        if (part == ".")
            continue;
        if (part == "..") {
            if (!names.empty() && names.back() != "..")
                names.pop_back();
            else if (!absolute)
                names.push_back(part);
            continue;
        }
        names.push_back(std::move(part));
    }
    std::string canonical = root;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0 || rootTakesSeparator)
            canonical += separator;
        canonical += names[i];
    }
    return canonical.empty() ? std::string(".") : canonical;
}

std::string UnstorableFolderReason(std::string_view folder)
{
    if (folder.find('\0') != std::string_view::npos)
        return kZeroByteReason;
    if (folder.find_first_of("\r\n") != std::string_view::npos)
        return kLineBreakReason;
    return {};
}

bool IsShortcutCommandSwitch(std::string_view argument)
{
    return argument == kList || argument == kAdd || argument == kRemove || argument == kOpen;
}

std::optional<ShortcutCommand> ParseShortcutCommand(const std::vector<std::string>& args, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::optional<ShortcutCommand> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (args.empty() || !IsShortcutCommandSwitch(args[0]))
        return fail("not a shortcut command");
    const std::string& name = args[0];
    ShortcutCommand command;
    command.Action = name == kList  ? ShortcutCommand::Verb::List
                     : name == kAdd ? ShortcutCommand::Verb::Add
                     : name == kOpen ? ShortcutCommand::Verb::Open
                                     : ShortcutCommand::Verb::Remove;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (auto arg = args.begin() + 1; arg != args.end(); ++arg) {
        if (!optionsEnded && *arg == kZeroTerminated && command.Action == ShortcutCommand::Verb::List) {
            command.ZeroTerminated = true;
            continue;
        }
        if (!optionsEnded && arg->size() > 1 && arg->compare(0, 2, "--") == 0) {
            if (*arg == "--")
                optionsEnded = true;
            else if (*arg == kForce && command.Action == ShortcutCommand::Verb::Add)
                command.Force = true;
            else
                return fail(name + " does not take " + *arg + ".");
            continue;
        }
        operands.push_back(*arg);
    }
    if (command.Action == ShortcutCommand::Verb::List) {
        if (!operands.empty())
            return fail("--list takes no arguments but -z.");
        return command;
    }
    if (command.Action == ShortcutCommand::Verb::Open) {
        if (operands.size() != 1)
            return fail("--open takes one key, e.g. Ctrl+Alt+D.");
        command.KeyText = operands[0];
        return command;
    }
    if (operands.empty())
        return fail(name + " needs a folder.");
    if (operands.size() > 2)
        return fail(name + " takes a folder and at most one key, not \"" + operands[2] + "\".");
    command.Folder = operands[0];
    if (operands.size() == 2)
        command.KeyText = operands[1];
    return command;
}

std::string EncodeShortcutCommand(const ShortcutCommand& command)
{
    std::string block;
    const char* verb = command.Action == ShortcutCommand::Verb::List   ? "list"
                       : command.Action == ShortcutCommand::Verb::Add  ? "add"
                       : command.Action == ShortcutCommand::Verb::Open ? "open"
                                                                        : "remove";
    PutField(block, verb);
    PutField(block, command.Folder);
    PutField(block, command.KeyText ? "1" : "0");
    PutField(block, command.KeyText.value_or(""));
    PutField(block, command.Force ? "1" : "0");
    // Only when asked for, so that a copy from before -z still takes
    // every other command.
    if (command.ZeroTerminated)
        PutField(block, "z");
    return block;
}

std::optional<ShortcutCommand> DecodeShortcutCommand(std::string_view block)
{
    const auto fields = Fields(block, 5, 6);
    if (!fields || (fields->size() == 6 && ((*fields)[5] != "z" || (*fields)[0] != "list")))
        return std::nullopt;
    const std::string& verb = (*fields)[0];
    auto flag = [](const std::string& field) -> std::optional<bool> {
        if (field == "0" || field == "1")
            return field == "1";
        return std::nullopt;
    };
    const auto hasKey = flag((*fields)[2]);
    const auto force = flag((*fields)[4]);
    if (!hasKey || !force || (verb != "list" && verb != "add" && verb != "remove" && verb != "open") ||
        (!*hasKey && !(*fields)[3].empty()) || (verb == "open" && !*hasKey))
        return std::nullopt;
    ShortcutCommand command;
    command.Action = verb == "list"   ? ShortcutCommand::Verb::List
                     : verb == "add"  ? ShortcutCommand::Verb::Add
                     : verb == "open" ? ShortcutCommand::Verb::Open
                                      : ShortcutCommand::Verb::Remove;
    command.Folder = (*fields)[1];
    if (*hasKey)
        command.KeyText = (*fields)[3];
    command.Force = *force;
    command.ZeroTerminated = fields->size() == 6;
    return command;
}

std::string EncodeShortcutCommandAnswer(const ShortcutCommandAnswer& answer)
{
    std::string block;
    PutField(block, std::to_string(answer.Status));
    PutField(block, answer.Output);
    PutField(block, answer.Error);
    return block;
}

std::optional<ShortcutCommandAnswer> DecodeShortcutCommandAnswer(std::string_view block)
{
    const auto fields = Fields(block, 3);
    if (!fields)
        return std::nullopt;
    ShortcutCommandAnswer answer;
    const std::string& status = (*fields)[0];
    const auto [end, result] = std::from_chars(status.data(), status.data() + status.size(), answer.Status);
    if (result != std::errc() || end != status.data() + status.size() || status.empty())
        return std::nullopt;
    answer.Output = (*fields)[1];
    answer.Error = (*fields)[2];
    return answer;
}

}  // namespace vantroo
