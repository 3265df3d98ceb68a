#pragma once
// The command-line side of the request channel (`vantroo --new-shortcut
// FOLDER`): hands one folder to the running Vantroo, which opens its New
// dialog, and waits until that command has ended. See RequestServer.h for
// the protocol.

#include <chrono>
#include <string>

namespace vantroo {

// The answer when the request could not be delivered or was not answered.
inline constexpr int kRequestFailed = -1;
// The answer when no Vantroo takes requests: nothing listens on the socket.
inline constexpr int kVantrooNotRunning = -2;
// The answer when a Vantroo runs but has not taken the request within the
// answer timeout (stopped, hung, busy); it will not carry it out later.
inline constexpr int kRequestNotTaken = -3;
// How long each client below gives the running copy to take its request (as
// core/Texts.h's kAnswerSeconds tells the user); the wait for its answer
// after that has no limit.
inline constexpr std::chrono::milliseconds kAnswerTimeout{10000};

// Sends the folder to the Vantroo of this user and waits, without a time
// limit once it has been taken (the user may take a while in the dialog), for
// its answer. Answers the result Vantroo sent (0), kVantrooNotRunning with
// *error "Vantroo is not running.", kRequestNotTaken, or kRequestFailed with
// one line for the user in *error.
int SendNewShortcutRequest(const std::string& folder, std::string* error);

// The same, to the socket at socketPath.
int SendNewShortcutRequestTo(const std::string& socketPath, const std::string& folder, std::string* error,
                             std::chrono::milliseconds answerTimeout = kAnswerTimeout);

// Sends a control request ("hotkey 49220", "show"; see RequestServer.h) to
// the Vantroo of this user and answers its result, or kRequestFailed with one
// line in *error ("Vantroo is not running."). No working folder, no display:
// this is the whole of what a desktop's shortcut command does.
int SendControlRequest(const std::string& request, std::string* error);
int SendControlRequestTo(const std::string& socketPath, const std::string& request, std::string* error,
                         std::chrono::milliseconds answerTimeout = kAnswerTimeout);

// Sends a shortcut command's block (core/ShortcutCommand.h) to the Vantroo
// of this user and waits for its answer block (*answer). Answers 0,
// kVantrooNotRunning ("Vantroo is not running."), or kRequestFailed with one
// line in *error (a Vantroo that does not know the command included).
int SendShortcutCommand(const std::string& block, std::string* answer, std::string* error);
int SendShortcutCommandTo(const std::string& socketPath, const std::string& block, std::string* answer,
                          std::string* error, std::chrono::milliseconds answerTimeout = kAnswerTimeout);

// The command of a desktop's shortcut for the hot key args[0] (a shortcut
// code): hands the press to the running Vantroo; a line on standard error
// when it cannot. Answers the process's exit code. It runs at every press,
// so it starts nothing else: no toolkit, no display, no settings.
int RunHotKeyClient(int argc, char** args);

// The folder as sent: a relative path is made absolute against the current
// directory as the shell sees it ($PWD when that is the current directory,
// so a path through a symbolic link keeps its link); symbolic links are not
// resolved, "." and a leading "./" are dropped, ".." is kept as given. An
// empty folder stays empty. "" with *error when the current directory is
// unknown.
std::string AbsoluteFolderPath(const std::string& folder, std::string* error);

}  // namespace vantroo
