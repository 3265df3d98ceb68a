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
// The sender's window also hears, from a receiver that knows them, that its
// request is taken (kCopyDataRequestTaken, no data), before anything is done
// for it, and, for a folder request, that its New command has ended
// (kCopyDataRequestEnded, the result as four bytes). See SendNewShortcutRequest.
inline constexpr std::uintptr_t kCopyDataRequestTaken = 0x4E4B5456;  // "VTKN"
inline constexpr std::uintptr_t kCopyDataRequestEnded = 0x444E4556;  // "VEND"
// A folder request's answer from a receiver that released its sender early:
// the end follows as kCopyDataRequestEnded.
inline constexpr int kRequestTaken = 0x4E4B4154;  // "TAKN"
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
// The answer of a copy from before kCopyDataRequestTaken to a request that
// came while its dialog served another command: the request waits for its
// turn, its sender does not.
inline constexpr int kRequestQueued = 1;
// The answer when no Vantroo takes requests: no window of the class, or one
// that answered kCopyDataNotTaken (kVantrooNotRunning, *error "Vantroo is not
// running.").
inline constexpr int kVantrooNotRunning = -2;
// The answer when the window did not take the request within the time given
// (hung, or busy outside its message loop): it will not carry it out later.
inline constexpr int kRequestNotTaken = -3;
// How long a sender gives the window to take its request.
inline constexpr unsigned kTakeTimeoutMs = 10000;

// Hands the folder (made absolute) to the running Vantroo and waits until
// its New command has ended, however long the user takes in the dialog,
// and also when the request waits behind a dialog open now. WM_COPYDATA goes
// with SendMessageTimeout: the window has takeTimeoutMs to take the request
// (a window that does not pump messages, or stops for good, is given up);
// once it has said so, the wait for the end has no limit but ends when
// Vantroo does. wParam is the sender's window, where "taken" and "ended"
// come; a copy that does not know them ignores it and answers at the end.
// Answers 0 (or kRequestQueued from such a copy), kVantrooNotRunning,
// kRequestNotTaken, or kRequestFailed with a line for the user in *error.
int SendNewShortcutRequest(const std::string& folder, std::string* error, unsigned takeTimeoutMs = kTakeTimeoutMs);

// Sends a shortcut command's block to the running Vantroo and waits for its
// answer block (*answer), with the same time to take it: 0,
// kVantrooNotRunning, kRequestNotTaken, or kRequestFailed with a line for
// the user in *error.
int SendShortcutCommand(const std::string& block, std::string* answer, std::string* error,
                        unsigned takeTimeoutMs = kTakeTimeoutMs);

// The receiver's side. Tells the sender's window that its request is taken,
// before anything is done for it: false when the sender no longer waits (it
// gave up, or has gone), and then nothing is. A sender from before this
// ignores the message, but handles it, which is all that counts.
bool TellRequestTaken(std::uintptr_t senderWindow, std::uintptr_t fromWindow);
// Tells the sender's window that its folder request has ended with result.
bool TellRequestEnded(std::uintptr_t senderWindow, std::uintptr_t fromWindow, int result);
// Sends the answer block to the window of the command's sender; false when
// that window is gone.
bool SendShortcutAnswer(std::uintptr_t senderWindow, std::uintptr_t fromWindow, const std::string& block);

// The folder as the user sees it from here: made absolute against the
// current folder (GetFullPathName); "" stays "".
std::string AbsoluteFolderPath(const std::string& folder);

}  // namespace vantroo
