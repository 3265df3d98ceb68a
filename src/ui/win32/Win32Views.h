#pragma once
// Vantroo's views in plain Win32: the main window with its pages and tray
// icon, the shortcut dialog, and the message boxes. The commands are the
// controller's; these windows forward to it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/MainController.h"
#include "core/Views.h"
#include "platform/win32/CopyData.h"
// Widen and Narrow: UTF-8 and the UTF-16 of the W calls.
#include "platform/win32/Text.h"

namespace vantroo {

// What the main window hands to the composition.
struct Win32WindowHooks {
    // A WM_COPYDATA request: the folder path in UTF-8 and the sender's
    // window (wParam; 0 from a sender that has none). Called inside the
    // window procedure; what it returns is the sender's answer
    // (kCopyDataNotTaken while requests are not taken yet).
    std::function<std::intptr_t(const std::string& utf8Path, std::uintptr_t senderWindow)> OnCopyData;
    // A WM_COPYDATA marked kCopyDataShortcutCommand: the command block as
    // sent and the sender's window (wParam), which the answer goes to.
    std::function<std::intptr_t(const std::string& block, std::uintptr_t senderWindow)> OnShortcutCommand;
    // The session ends (WM_ENDSESSION with a true wParam): save without any
    // dialog, then end. The tray icon is already gone when this runs.
    std::function<void()> OnEndSession;
};

// The plain message dialog, the Yes/No questions and the error report.
std::unique_ptr<IMessageUi> CreateWin32MessageUi();

// The box a second copy shows before it ends.
void ShowAlreadyActiveBox();

// WM_COPYDATA carries a folder path in the platform's format
// (platform/win32/CopyData.h): UTF-8 when dwData is kCopyDataUtf8, else the
// ANSI code page, as other programs send it.
inline constexpr std::uintptr_t kCopyDataUtf8Path = kCopyDataUtf8;
// Requests larger than this are ignored: no folder path is that long.
inline constexpr std::size_t kCopyDataMaxBytes = 256 * 1024;

// The path of a WM_COPYDATA block, in UTF-8: the bytes up to the first zero
// byte, never beyond size. Empty for a null block.
inline std::string CopyDataPath(std::uintptr_t dwData, const void* data, std::size_t size)
{
    return DecodeCopyDataPath(dwData, data, size);
}

}  // namespace vantroo
