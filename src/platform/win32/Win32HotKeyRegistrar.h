#pragma once
// System-wide hot keys through RegisterHotKey, delivered as WM_HOTKEY to a
// message-only window of the user-interface thread. The answers are posted
// to that window too, so they come from the message loop, in order.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "hotkeys/PerKeyRegistrar.h"

struct HWND__;

namespace vantroo {

class Win32HotKeyRegistrar final : public PerKeyRegistrar {
public:
    // Null with *error when the window cannot be made. Create, use and
    // destroy it on the thread that runs the message loop.
    static std::unique_ptr<Win32HotKeyRegistrar> Create(std::string* error);
    ~Win32HotKeyRegistrar() override;
    Win32HotKeyRegistrar(const Win32HotKeyRegistrar&) = delete;
    Win32HotKeyRegistrar& operator=(const Win32HotKeyRegistrar&) = delete;

    // The window's messages: WM_HOTKEY with the identifier of a
    // registration (its owner's press), the release timer, and a posted call.
    void HotKeyPressed(int id);
    // While a bound key is held: notes the keys that were let go.
    void PollReleases();
    void RunPosted();

private:
    struct Binding {
        int Id;
        std::uint8_t Vk;
        bool Held;  // pressed, and its key not seen let go since
    };
    explicit Win32HotKeyRegistrar(HWND__* window);

    // MOD_NOREPEAT: a combination held down is one press, not one per
    // autorepeat. The system refuses a combination that any program holds,
    // Vantroo included; it does not tell who.
    BindingAnswer BindOne(const BindingRequest& request) override;
    void ReleaseOne(const void* owner) override;
    void Post(std::function<void()> call);
    void DropQueuedRepeats(int id);
    int FreeId();

    HWND__* FWindow;
    std::map<const void*, Binding> FBindings;
    std::set<int> FUsedIds;
    int FNextId = 0;
    std::deque<std::function<void()>> FPosted;  // one posted message each
};

}  // namespace vantroo
