#pragma once
// The command line's shortcut commands: `--list`, `--add FOLDER [KEY]`,
// `--remove FOLDER [KEY]` and `--open KEY`. The same command runs in the running copy (sent
// over the request channel as one block) or, when none runs, on the
// settings file itself; either way MainController runs it and the answer
// comes back as one block for the terminal.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hotkeys/ShortcutCode.h"

namespace vantroo {

// How a platform spells folders: with / alone, or with \ (and / as its
// other spelling), drive letters and UNC shares.
enum class PathStyle { Posix, Windows };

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
    // --list -z: NUL-terminated records with the fields as they are.
    bool ZeroTerminated = false;
    // How the copy that runs the command spells folders: set there, never sent.
    PathStyle Paths = PathStyle::Posix;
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

// The one form in which --add stores a folder and --remove looks for it:
// no blanks around it, one separator between names (the platform's own on
// Windows), no "." or ".." names, no separator at the end except a root's
// (/, C:\, and \\server\share keeps its two leading ones). A ".." goes
// with the name before it, as the shell's `cd` does with $PWD, and is
// dropped at the root. Names are not looked up: links stay as written.
std::string CanonicalFolder(std::string_view folder, PathStyle style);
// Blanks (spaces, tabs) at both ends dropped: what the user meant before
// the folder is made absolute.
std::string TrimmedFolder(std::string_view folder);
// Why folder cannot be stored in the settings file ("" when it can): a
// line break or a zero byte would end its line there.
std::string UnstorableFolderReason(std::string_view folder);

// The folder and key of each entry of a table, in its order.
using FolderKeyPairs = std::vector<std::pair<std::string, ShortcutCode>>;
// The index of the first entry with the same folder (by sameFolder) and the
// same key as (folder, key), two keyless entries included; -1 for none.
template <class SameFolder>
int IdenticalEntry(const FolderKeyPairs& entries, const std::string& folder, ShortcutCode key,
                   const SameFolder& sameFolder)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].second == key && sameFolder(entries[i].first, folder))
            return int(i);
    }
    return -1;
}

// The blocks that travel between the command line and the running copy:
// each field as its length in decimal, ":", and its bytes, so any byte a
// path holds passes unchanged.
std::string EncodeShortcutCommand(const ShortcutCommand& command);
std::optional<ShortcutCommand> DecodeShortcutCommand(std::string_view block);
std::string EncodeShortcutCommandAnswer(const ShortcutCommandAnswer& answer);
std::optional<ShortcutCommandAnswer> DecodeShortcutCommandAnswer(std::string_view block);

}  // namespace vantroo
