#include "platform/win32/CopyData.h"

#include <windows.h>

#include <cstring>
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

constexpr const wchar_t* kAnswerWindowClass = L"VantrooCommandAnswer";

// The window the answer comes to: while the command's sender waits in
// SendMessage, messages sent to its windows are still handled.
LRESULT CALLBACK AnswerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        auto* answer = reinterpret_cast<std::string*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!data || !answer || data->dwData != kCopyDataShortcutAnswer || (!data->lpData && data->cbData))
            return FALSE;
        answer->assign(static_cast<const char*>(data->lpData), data->cbData);
        return TRUE;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window that takes the running copy's answer block.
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
            ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&FReceived));
    }
    ~AnswerWindow()
    {
        if (FWindow)
            ::DestroyWindow(FWindow);
    }
    AnswerWindow(const AnswerWindow&) = delete;
    AnswerWindow& operator=(const AnswerWindow&) = delete;

    HWND Handle() const { return FWindow; }
    bool Answered() const { return !FReceived.empty(); }
    std::string& Received() { return FReceived; }
    // Handles the messages sent to this thread until the answer has come,
    // for at most waitMs (negative: as long as receiver's window lives).
    void WaitForAnswer(int waitMs, HWND receiver)
    {
        const ULONGLONG deadline = ::GetTickCount64() + ULONGLONG(waitMs < 0 ? 0 : waitMs);
        while (!Answered()) {
            const ULONGLONG now = ::GetTickCount64();
            if (waitMs >= 0 && now >= deadline)
                return;
            if (waitMs < 0 && !::IsWindow(receiver))
                return;
            const DWORD slice = waitMs < 0 ? 1000 : DWORD(deadline - now);
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, slice, QS_SENDMESSAGE | QS_POSTMESSAGE);
            MSG message;
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageW(&message);
        }
    }

private:
    HWND FWindow = nullptr;
    std::string FReceived;
};

}  // namespace

int SendNewShortcutRequest(const std::string& folder, std::string* error)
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
    const CopyDataBlock block = EncodeCopyDataPath(Narrow(path));
    COPYDATASTRUCT copyData{};
    copyData.dwData = block.Data;
    copyData.cbData = DWORD(block.Bytes.size());
    copyData.lpData = const_cast<char*>(block.Bytes.data());
    // Waits while the user works in the dialog, as long as it takes; returns
    // at once when the window goes away.
    AnswerWindow answerWindow;
    int answer = int(::SendMessageW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(answerWindow.Handle()),
                                    reinterpret_cast<LPARAM>(&copyData)));
    if (answer == kCopyDataNotTaken) {
        *error = "Vantroo is not running.";
        return kVantrooNotRunning;
    }
    // The command goes on after the message (a new key waits for the
    // system's answer): its end comes to the answer window.
    if (answer == kRequestEndsLater) {
        answerWindow.WaitForAnswer(-1, window);
        if (!answerWindow.Answered()) {
            *error = "Vantroo ended the request without an answer.";
            return kRequestFailed;
        }
        answer = 0;
    }
    return answer;
}


int SendShortcutCommand(const std::string& block, std::string* answer, std::string* error)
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
    // The command changes no window: it answers as soon as it has run, or
    // a moment later when a new key waits for the system's answer.
    const LRESULT result = ::SendMessageW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(answerWindow.Handle()),
                                          reinterpret_cast<LPARAM>(&copyData));
    if (result == kShortcutAnswerFollows && !answerWindow.Answered())
        answerWindow.WaitForAnswer(kShortcutAnswerWaitMs, window);
    const bool answered = answerWindow.Answered();
    std::string received = std::move(answerWindow.Received());
    if (result == kCopyDataNotTaken) {
        *error = "Vantroo is not running.";
        return kVantrooNotRunning;
    }
    if ((result != 0 && result != kShortcutAnswerFollows) || !answered) {
        *error = "Vantroo ended the request without an answer.";
        return kRequestFailed;
    }
    *answer = std::move(received);
    return 0;
}

bool IsAnswerWindow(std::uintptr_t senderWindow)
{
    HWND window = reinterpret_cast<HWND>(senderWindow);
    wchar_t name[64] = {};
    return window && ::IsWindow(window) && ::GetClassNameW(window, name, 64) > 0 &&
           std::wstring(name) == kAnswerWindowClass;
}

bool SendShortcutAnswer(std::uintptr_t senderWindow, std::uintptr_t fromWindow, const std::string& block)
{
    HWND sender = reinterpret_cast<HWND>(senderWindow);
    if (!sender || !::IsWindow(sender))
        return false;
    COPYDATASTRUCT copyData{};
    copyData.dwData = kCopyDataShortcutAnswer;
    copyData.cbData = DWORD(block.size());
    copyData.lpData = const_cast<char*>(block.data());
    DWORD_PTR taken = 0;
    // A sender that hangs does not hang Vantroo.
    return ::SendMessageTimeoutW(sender, WM_COPYDATA, WPARAM(fromWindow), reinterpret_cast<LPARAM>(&copyData),
                                 SMTO_ABORTIFHUNG, 5000, &taken) != 0 &&
           taken == TRUE;
}

}  // namespace vantroo
