#pragma once
// System-wide hot keys through RegisterHotKey, delivered as WM_HOTKEY to a
// message-only window of the user-interface thread.

#include <map>
#include <set>
#include <memory>
#include <string>

#include "hotkeys/HotKeyRegistrar.h"

struct HWND__;

namespace vantroo {

class Win32HotKeyRegistrar : public IHotKeyRegistrar {
public:
    // Null with *error when the window cannot be made. Create, use and
    // destroy it on the thread that runs the message loop.
    static std::unique_ptr<Win32HotKeyRegistrar> Create(std::string* error);
    ~Win32HotKeyRegistrar() override;

    // MOD_NOREPEAT: a combination held down is one press, not one per
    // autorepeat. The system refuses a combination that any program holds,
    // Vantroo included.
    bool Register(const void* owner, unsigned modifiers, std::uint8_t vk, PressHandler onPress) override;
    void Unregister(const void* owner) override;

    // WM_HOTKEY with the identifier of a registration: its owner's press.
    void Pressed(int id);
    // While a bound key is held: notes the keys that were let go.
    void PollReleases();
    void DropQueuedRepeats(int id);

private:
    struct Binding {
        int Id;
        std::uint8_t Vk;
        bool Held;  // pressed, and its key not seen let go since
        PressHandler OnPress;
    };
    explicit Win32HotKeyRegistrar(HWND__* window) : FWindow(window) {}
    int FreeId();

    HWND__* FWindow;
    std::map<const void*, Binding> FBindings;
    std::set<int> FUsedIds;
    int FNextId = 0;
};

}  // namespace vantroo
