#include "platform/win32/Win32HotKeyRegistrar.h"

#include <vector>

#include <windows.h>

namespace vantroo {

namespace {

constexpr wchar_t kWindowClass[] = L"VantrooHotKeys";

constexpr UINT_PTR kReleaseTimer = 1;
// A call posted to run from the message loop (the window's class is
// Vantroo's own, so WM_APP's range is free).
constexpr UINT kRunPosted = WM_APP + 1;
constexpr UINT kReleasePollMs = 25;

bool KeyDown(std::uint8_t vk)
{
    return (::GetAsyncKeyState(vk) & 0x8000) != 0;
}

LRESULT CALLBACK HotKeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* registrar = reinterpret_cast<Win32HotKeyRegistrar*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_HOTKEY && registrar) {
        registrar->HotKeyPressed(int(wParam));
        return 0;
    }
    if (message == kRunPosted && registrar) {
        registrar->RunPosted();
        return 0;
    }
    if (message == WM_TIMER && wParam == kReleaseTimer && registrar) {
        registrar->PollReleases();
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<Win32HotKeyRegistrar> Win32HotKeyRegistrar::Create(std::string* error)
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HotKeyWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    if (!::RegisterClassW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        *error = "cannot register the hot-key window class (error " + std::to_string(::GetLastError()) + ")";
        return nullptr;
    }
    HWND window = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!window) {
        *error = "cannot create the hot-key window (error " + std::to_string(::GetLastError()) + ")";
        return nullptr;
    }
    std::unique_ptr<Win32HotKeyRegistrar> registrar(new Win32HotKeyRegistrar(window));
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(registrar.get()));
    return registrar;
}

Win32HotKeyRegistrar::Win32HotKeyRegistrar(HWND__* window)
    : PerKeyRegistrar([this](std::function<void()> call) { Post(std::move(call)); }), FWindow(window)
{
}

Win32HotKeyRegistrar::~Win32HotKeyRegistrar()
{
    for (const auto& [owner, binding] : FBindings)
        ::UnregisterHotKey(FWindow, binding.Id);
    ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    // Its queued messages, posted calls among them, go with it.
    ::DestroyWindow(FWindow);
}

void Win32HotKeyRegistrar::Post(std::function<void()> call)
{
    FPosted.push_back(std::move(call));
    if (!::PostMessageW(FWindow, kRunPosted, 0, 0))
        FPosted.pop_back();  // a full queue: the answer is lost, as any message would be
}

void Win32HotKeyRegistrar::RunPosted()
{
    if (FPosted.empty())
        return;
    // Taken off first: the call may post again, or run a modal loop that
    // dispatches the next one.
    const std::function<void()> call = std::move(FPosted.front());
    FPosted.pop_front();
    call();
}

BindingAnswer Win32HotKeyRegistrar::BindOne(const BindingRequest& request)
{
    UINT flags = MOD_NOREPEAT;
    if (request.Combination.Modifiers & kModAlt)
        flags |= MOD_ALT;
    if (request.Combination.Modifiers & kModControl)
        flags |= MOD_CONTROL;
    if (request.Combination.Modifiers & kModShift)
        flags |= MOD_SHIFT;
    const int id = FreeId();
    if (id == 0 || !::RegisterHotKey(FWindow, id, flags, request.Combination.Vk))
        return BindingAnswer::Refused();
    FBindings[request.Owner] = Binding{id, request.Combination.Vk, false};
    FUsedIds.insert(id);
    return BindingAnswer::Bound();
}

void Win32HotKeyRegistrar::ReleaseOne(const void* owner)
{
    auto it = FBindings.find(owner);
    if (it == FBindings.end())
        return;
    ::UnregisterHotKey(FWindow, it->second.Id);
    FUsedIds.erase(it->second.Id);
    FBindings.erase(it);
}

void Win32HotKeyRegistrar::HotKeyPressed(int id)
{
    for (auto& [owner, binding] : FBindings) {
        if (binding.Id != id)
            continue;
        // MOD_NOREPEAT keeps the autorepeat away on Windows; Wine ignores it
        // and sends one WM_HOTKEY per repeat. A press before the key was seen
        // let go is such a repeat: the release is polled by a timer, whose
        // messages come only once the queue is empty, so repeats queued
        // while the folder was being opened are still dropped.
        if (binding.Held)
            return;
        binding.Held = true;
        ::SetTimer(FWindow, kReleaseTimer, kReleasePollMs, nullptr);
        // The handler may show a message box whose loop changes the set
        // meanwhile: binding is not used after it.
        Pressed(owner);
        return;
    }
}

void Win32HotKeyRegistrar::PollReleases()
{
    // Runs only while a bound key is held down: no wake-ups while idle.
    bool anyHeld = false;
    for (auto& [owner, binding] : FBindings) {
        if (binding.Held && !KeyDown(binding.Vk)) {
            binding.Held = false;
            DropQueuedRepeats(binding.Id);
        }
        anyHeld = anyHeld || binding.Held;
    }
    if (!anyHeld)
        ::KillTimer(FWindow, kReleaseTimer);
}

void Win32HotKeyRegistrar::DropQueuedRepeats(int id)
{
    // A busy Vantroo may see the release before it has read the repeats that
    // came while the key was down; they are still queued and are not presses.
    std::vector<MSG> others;
    MSG message;
    while (::PeekMessageW(&message, FWindow, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) {
        if (int(message.wParam) != id)
            others.push_back(message);
    }
    for (const MSG& other : others)
        ::PostMessageW(FWindow, WM_HOTKEY, other.wParam, other.lParam);
}

int Win32HotKeyRegistrar::FreeId()
{
    // Identifiers of an application lie in 0x0001-0xBFFF; the next one after
    // the last given is almost always free.
    for (int tries = 0; tries < 0xBFFF; ++tries) {
        FNextId = FNextId % 0xBFFF + 1;
        if (!FUsedIds.count(FNextId))
            return FNextId;
    }
    return 0;
}

}  // namespace vantroo
