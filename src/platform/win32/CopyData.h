#pragma once
// Requests to the running copy: a WM_COPYDATA message to the main window
// (class "TVantrooMainForm") whose block holds a zero-terminated folder path.
//
// The original program's block holds the path in the ANSI code page and no
// marker. A path that code page cannot hold is sent as UTF-8 with dwData set
// to kCopyDataUtf8, so it arrives intact; every other path is sent as ANSI,
// which any receiver understands.

#include <cstdint>
#include <string>

namespace vantroo {

inline constexpr std::uintptr_t kCopyDataUtf8 = 0x38465455;  // "UTF8"
// A shortcut command of the command line (core/ShortcutCommand.h): the block
// is the command block, and wParam the sender's window, to which the answer
// block goes back, before the message returns 0, as a WM_COPYDATA marked
// kCopyDataShortcutAnswer.
inline constexpr std::uintptr_t kCopyDataShortcutCommand = 0x494C4356;  // "VCLI"
inline constexpr std::uintptr_t kCopyDataShortcutAnswer = 0x534E4156;   // "VANS"
// The main window's class: other programs and the installer find Vantroo by it.
inline constexpr wchar_t kMainWindowClass[] = L"TVantrooMainForm";

struct CopyDataBlock {
    std::uintptr_t Data = 0;  // dwData
    std::string Bytes;        // with its terminating zero
};

// The block for a folder (UTF-8), in the code page given (CP_ACP = 0).
CopyDataBlock EncodeCopyDataPath(const std::string& folder, unsigned codePage = 0);
// The folder of a received block, as UTF-8: the bytes up to the first zero
// byte, never beyond size; a null block gives "".
std::string DecodeCopyDataPath(std::uintptr_t data, const void* bytes, std::size_t size,
                               unsigned codePage = 0);

// The window's answer to a request it does not take: Vantroo is starting
// (not taking requests yet) or ending.
inline constexpr int kCopyDataNotTaken = 2;

// The answer when the request could not be delivered.
inline constexpr int kRequestFailed = -1;
// The running copy's answer to a request that came while its dialog served
// another command: the request waits for its turn, its sender does not.
inline constexpr int kRequestQueued = 1;
// Hands the folder (made absolute) to the running Vantroo and waits until
// its New command has ended, or has been queued behind the dialog open now.
// Answers the window's result (0 or kRequestQueued), or kRequestFailed with
// a line for the user in *error.
// The answer when no Vantroo takes requests: no window of the class, or one
// that answered kCopyDataNotTaken (kVantrooNotRunning, *error "Vantroo is not
// running.").
inline constexpr int kVantrooNotRunning = -2;
int SendNewShortcutRequest(const std::string& folder, std::string* error);

// The running copy's result for a new-shortcut request whose command goes on
// after the message (its new key waits for the system's answer): the end is
// sent to the sender's answer window.
inline constexpr int kRequestEndsLater = 4;
// Whether senderWindow is the answer window of Vantroo's own client, which
// understands kRequestEndsLater and kShortcutAnswerFollows.
bool IsAnswerWindow(std::uintptr_t senderWindow);
// The running copy's result for a shortcut command whose answer block
// follows later (a new key waits for the system's answer).
inline constexpr int kShortcutAnswerFollows = 3;
// How long a command's sender waits for an answer that follows.
inline constexpr int kShortcutAnswerWaitMs = 10000;
// Sends a shortcut command's block to the running Vantroo and waits for its
// answer block (*answer): 0, kVantrooNotRunning, or kRequestFailed with a
// line for the user in *error.
int SendShortcutCommand(const std::string& block, std::string* answer, std::string* error);
// Sends the answer block to the window of the command's sender; false when
// that window is gone.
bool SendShortcutAnswer(std::uintptr_t senderWindow, std::uintptr_t fromWindow, const std::string& block);

// The folder as the user sees it from here: made absolute against the
// current folder (GetFullPathName); "" stays "".
std::string AbsoluteFolderPath(const std::string& folder);

}  // namespace vantroo
