#include "platform/win32/CopyData.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "platform/win32/Text.h"

namespace vantroo {

CopyDataBlock EncodeCopyDataPath(const std::string& folder, unsigned codePage)
{
    CopyDataBlock block;
    if (auto ansi = ToCodePage(folder, codePage)) {
        block.Bytes = *ansi;
    } else {
        block.Data = kCopyDataUtf8;
        block.Bytes = folder;
    }
    block.Bytes.push_back('\0');
    return block;
}

std::string DecodeCopyDataPath(std::uintptr_t data, const void* bytes, std::size_t size, unsigned codePage)
{
    if (!bytes)
        return {};
    const char* text = static_cast<const char*>(bytes);
    const void* zero = std::memchr(text, 0, size);
    const std::string_view path(text, zero ? std::size_t(static_cast<const char*>(zero) - text) : size);
    // Invalid UTF-8 is shown as U+FFFD, never passed on as it came.
    return data == kCopyDataUtf8 ? Narrow(Widen(path)) : FromCodePage(path, codePage);
}

std::string AbsoluteFolderPath(const std::string& folder)
{
    std::wstring path = Widen(folder);
    if (!path.empty()) {
        const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
        std::vector<wchar_t> full(n + 1);
        if (n && ::GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr))
            path = full.data();
    }
    return Narrow(path);
}

namespace {

const char* const kNoAnswer = "Vantroo ended the request without an answer.";
const char* const kNotTakenInTime = "The running Vantroo did not answer in time; nothing was changed.";
constexpr const wchar_t* kAnswerWindowClass = L"VantrooCommandAnswer";

// What the receiver has told the sender's window so far.
struct SenderState {
    bool Taken = false;
    bool Answered = false;
    std::string Answer;
    bool Ended = false;
    int Result = 0;
};

// The window the receiver talks back to: while the sender waits in
// SendMessageTimeout, or pumps in WaitForReceiver, messages sent to its
// windows are handled.
LRESULT CALLBACK AnswerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        auto* state = reinterpret_cast<SenderState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!data || !state || (!data->lpData && data->cbData))
            return FALSE;
        switch (data->dwData) {
        case kCopyDataRequestTaken:
            state->Taken = true;
            return TRUE;
        case kCopyDataRequestEnded:
            if (data->cbData != sizeof(std::int32_t))
                return FALSE;
            std::int32_t result;
            std::memcpy(&result, data->lpData, sizeof result);
            state->Result = result;
            state->Ended = true;
            return TRUE;
        case kCopyDataShortcutAnswer:
            state->Answer.assign(static_cast<const char*>(data->lpData), data->cbData);
            state->Answered = state->Taken = true;
            return TRUE;
        }
        return FALSE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

class AnswerWindow {
public:
    AnswerWindow()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = AnswerWindowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kAnswerWindowClass;
        ::RegisterClassW(&windowClass);
        FWindow = ::CreateWindowExW(0, kAnswerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    windowClass.hInstance, nullptr);
        if (FWindow)
            ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&State));
    }
    // Gone with it: a receiver that comes too late to tell it anything is
    // refused, and so does not carry out the request.
    ~AnswerWindow()
    {
        if (FWindow)
            ::DestroyWindow(FWindow);
    }
    AnswerWindow(const AnswerWindow&) = delete;
    AnswerWindow& operator=(const AnswerWindow&) = delete;
    HWND Handle() const { return FWindow; }
    SenderState State;

private:
    HWND FWindow = nullptr;
};

// Handles the messages sent to this thread until done() holds or the
// receiver's process has ended; done() then.
bool WaitForReceiver(HWND receiver, const std::function<bool()>& done)
{
    DWORD id = 0;
    ::GetWindowThreadProcessId(receiver, &id);
    HANDLE process = id ? ::OpenProcess(SYNCHRONIZE, FALSE, id) : nullptr;
    bool receiverGone = false;
    while (!done() && !receiverGone) {
        const DWORD woken = ::MsgWaitForMultipleObjects(process ? 1 : 0, &process, FALSE, process ? INFINITE : 250,
                                                        QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        receiverGone = process ? woken == WAIT_OBJECT_0 : !::IsWindow(receiver);
    }
    if (process)
        ::CloseHandle(process);
    return done();
}

// SendMessageTimeout's WM_COPYDATA; nullopt when the window did not handle
// it in time (or has gone).
std::optional<LRESULT> SendInTime(HWND window, HWND sender, const COPYDATASTRUCT& copyData, unsigned timeoutMs)
{
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                               reinterpret_cast<LPARAM>(&copyData), SMTO_ABORTIFHUNG, timeoutMs, &result))
        return std::nullopt;
    return LRESULT(result);
}

int NotTaken(HWND window, std::string* error)
{
    if (!::IsWindow(window)) {
        *error = kNoAnswer;
        return kRequestFailed;
    }
    *error = kNotTakenInTime;
    return kRequestNotTaken;
}

}  // namespace

int SendNewShortcutRequest(const std::string& folder, std::string* error, unsigned takeTimeoutMs)
{
    // A relative folder means the one the user sees from here, not from
    // wherever Vantroo was started.
    const std::wstring path = Widen(AbsoluteFolderPath(folder));
    HWND window = ::FindWindowW(kMainWindowClass, nullptr);
    if (!window) {
        *error = "Vantroo is not running.";
        return kVantrooNotRunning;
    }
    // The dialog the request opens may come to the front.
    DWORD receiver = 0;
    ::GetWindowThreadProcessId(window, &receiver);
    ::AllowSetForegroundWindow(receiver);
    AnswerWindow answer;
    if (!answer.Handle()) {
        *error = "Cannot make a window for Vantroo's answer (error " + std::to_string(::GetLastError()) + ").";
        return kRequestFailed;
    }
    const CopyDataBlock block = EncodeCopyDataPath(Narrow(path));
    COPYDATASTRUCT copyData{};
    copyData.dwData = block.Data;
    copyData.cbData = DWORD(block.Bytes.size());
    copyData.lpData = const_cast<char*>(block.Bytes.data());
    const std::optional<LRESULT> result = SendInTime(window, answer.Handle(), copyData, takeTimeoutMs);
    if (result && *result == kCopyDataNotTaken) {
        *error = "Vantroo is not running.";
        return kVantrooNotRunning;
    }
    // A copy from before "taken" answers at the end of the command.
    if (result && *result != kRequestTaken)
        return int(*result);
    if (!result && !answer.State.Taken)
        return NotTaken(window, error);
    // Taken: the user may take minutes in the dialog.
    if (!WaitForReceiver(window, [&] { return answer.State.Ended; })) {
        *error = kNoAnswer;
        return kRequestFailed;
    }
    return answer.State.Result;
}

int SendShortcutCommand(const std::string& block, std::string* answer, std::string* error, unsigned takeTimeoutMs)
{
    HWND window = ::FindWindowW(kMainWindowClass, nullptr);
    if (!window) {
        *error = "Vantroo is not running.";
        return kVantrooNotRunning;
    }
    AnswerWindow answerWindow;
    if (!answerWindow.Handle()) {
        *error = "Cannot make a window for Vantroo's answer (error " + std::to_string(::GetLastError()) + ").";
        return kRequestFailed;
    }
    COPYDATASTRUCT copyData{};
    copyData.dwData = kCopyDataShortcutCommand;
    copyData.cbData = DWORD(block.size());
    copyData.lpData = const_cast<char*>(block.data());
    // The command changes no window: it answers as soon as it has run, or,
    // taken, once the system has answered for a new key.
    std::optional<LRESULT> result = SendInTime(window, answerWindow.Handle(), copyData, takeTimeoutMs);
    const SenderState& state = answerWindow.State;
    if (!result) {
        if (!state.Taken)
            return NotTaken(window, error);
        // Taken just as the time ran out: its answer follows.
        if (!WaitForReceiver(window, [&] { return state.Answered; })) {
            *error = kNoAnswer;
            return kRequestFailed;
        }
        result = 0;
    }
    if (*result == kCopyDataNotTaken) {
        *error = "Vantroo is not running.";
        return kVantrooNotRunning;
    }
    // Taken, its answer follows (it may have come already, while this thread
    // took the messages sent to it).
    if (*result == kRequestTaken && state.Taken) {
        if (!WaitForReceiver(window, [&] { return state.Answered; })) {
            *error = kNoAnswer;
            return kRequestFailed;
        }
        result = 0;
    }
    if (*result != 0 || !state.Answered) {
        *error = kNoAnswer;
        return kRequestFailed;
    }
    *answer = state.Answer;
    return 0;
}

namespace {

// To the sender's window, which handles it at once while it waits; a sender
// that hangs does not hang Vantroo. True when the window handled it.
bool SendToSender(std::uintptr_t senderWindow, std::uintptr_t fromWindow, std::uintptr_t mark, const void* data,
                  std::size_t size, DWORD_PTR* handled = nullptr)
{
    HWND sender = reinterpret_cast<HWND>(senderWindow);
    if (!sender || !::IsWindow(sender))
        return false;
    COPYDATASTRUCT copyData{};
    copyData.dwData = mark;
    copyData.cbData = DWORD(size);
    copyData.lpData = const_cast<void*>(data);
    DWORD_PTR result = 0;
    const bool sent = ::SendMessageTimeoutW(sender, WM_COPYDATA, WPARAM(fromWindow), reinterpret_cast<LPARAM>(&copyData),
                                            SMTO_ABORTIFHUNG, 5000, &result) != 0;
    if (handled)
        *handled = result;
    return sent;
}

}  // namespace

bool TellRequestTaken(std::uintptr_t senderWindow, std::uintptr_t fromWindow)
{
    return SendToSender(senderWindow, fromWindow, kCopyDataRequestTaken, nullptr, 0);
}

bool TellRequestEnded(std::uintptr_t senderWindow, std::uintptr_t fromWindow, int result)
{
    const std::int32_t value = result;
    return SendToSender(senderWindow, fromWindow, kCopyDataRequestEnded, &value, sizeof value);
}

bool SendShortcutAnswer(std::uintptr_t senderWindow, std::uintptr_t fromWindow, const std::string& block)
{
    DWORD_PTR taken = 0;
    return SendToSender(senderWindow, fromWindow, kCopyDataShortcutAnswer, block.data(), block.size(), &taken) &&
           taken == TRUE;
}

}  // namespace vantroo
