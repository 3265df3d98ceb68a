#pragma once
// The command line's shortcut commands: `--list`, `--add FOLDER [KEY]`,
// `--remove FOLDER [KEY]` and `--open KEY`. The same command runs in the running copy (sent
// over the request channel as one block) or, when none runs, on the
// settings file itself; either way MainController runs it and the answer
// comes back as one block for the terminal.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantroo {

struct ShortcutCommand {
    // Open: the folder of the shortcut whose hot key is KeyText, as a press
    // of it opens it (the command of a desktop's own key binding).
    enum class Verb { List, Add, Remove, Open };
    Verb Action = Verb::List;
    std::string Folder;
    // As typed, "Ctrl+Alt+D"; absent: no hot key (--add), any key (--remove).
    std::optional<std::string> KeyText;
    // The dialog's questions answered Yes: a missing folder, a weak key.
    bool Force = false;
    bool operator==(const ShortcutCommand&) const = default;
};

struct ShortcutCommandAnswer {
    int Status = 0;       // the exit status: 0 done, 1 refused or failed
    std::string Output;   // for standard output, whole lines
    std::string Error;    // one line for standard error, without its line end
    bool operator==(const ShortcutCommandAnswer&) const = default;
};

// The exit status of a command line that is not understood.
inline constexpr int kUsageStatus = 2;

// True for "--list", "--add", "--remove" and "--open".
bool IsShortcutCommandSwitch(std::string_view argument);

// The command of args, which begin with the switch; nullopt with one line
// in *error for arguments that do not fit it (exit with kUsageStatus).
std::optional<ShortcutCommand> ParseShortcutCommand(const std::vector<std::string>& args, std::string* error);

// The blocks that travel between the command line and the running copy:
// each field as its length in decimal, ":", and its bytes, so any byte a
// path holds passes unchanged.
std::string EncodeShortcutCommand(const ShortcutCommand& command);
std::optional<ShortcutCommand> DecodeShortcutCommand(std::string_view block);
std::string EncodeShortcutCommandAnswer(const ShortcutCommandAnswer& answer);
std::optional<ShortcutCommandAnswer> DecodeShortcutCommandAnswer(std::string_view block);

}  // namespace vantroo
