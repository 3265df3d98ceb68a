#pragma once
// The system-wide key registration that a FolderHotKey binding stands on.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vantroo {

// Modifier flags as the registrar takes them (the values of the Win32 MOD_*
// flags, whose macro names <windows.h> owns).
inline constexpr unsigned kModAlt = 1;
inline constexpr unsigned kModControl = 2;
inline constexpr unsigned kModShift = 4;

// One key combination as the registrar takes it.
struct HotKeyCombination {
    unsigned Modifiers = 0;
    std::uint8_t Vk = 0;
    bool operator==(const HotKeyCombination&) const = default;
};

// Who holds a combination, as far as the desktop tells: one of its own
// actions or a program's (Program and Action by the names the desktop shows),
// a custom shortcut of the user's (Program's, named Action), or a line of
// Program's configuration (File, Line); or nobody, but the desktop asked the
// user, who did not approve the key (NotApproved). Unknown where the desktop
// does not tell.
struct HotKeyHolder {
    enum class Kind { Unknown, Action, CustomShortcut, ConfigurationLine, NotApproved };
    Kind What = Kind::Unknown;
    std::string Program;
    std::string Action;
    std::string File;  // "" when the configuration's file is not known
    int Line = 0;

    static HotKeyHolder ActionOf(std::string program, std::string action)
    {
        return {Kind::Action, std::move(program), std::move(action), {}, 0};
    }
    static HotKeyHolder CustomShortcutOf(std::string program, std::string name)
    {
        return {Kind::CustomShortcut, std::move(program), std::move(name), {}, 0};
    }
    static HotKeyHolder ConfigurationLineOf(std::string program, std::string file, int line)
    {
        return {Kind::ConfigurationLine, std::move(program), {}, std::move(file), line};
    }
    static HotKeyHolder NotApproved() { return {Kind::NotApproved, {}, {}, {}, 0}; }
};

class IHotKeyRegistrar {
public:
    using PressHandler = std::function<void()>;

    virtual ~IHotKeyRegistrar() = default;

    // Registers one combination for owner (at most one per owner). Answers
    // before it returns: false when the combination is taken, by another
    // program or by another owner. A backend whose system answers later runs
    // the event loop meanwhile, as a modal dialog does, so anything may
    // happen before it returns, owner's destruction included (owner then
    // calls Unregister, and the answer is false). While registered, each
    // press of the combination calls onPress on the user-interface thread,
    // once per press.
    virtual bool Register(const void* owner, unsigned modifiers, std::uint8_t vk,
                          PressHandler onPress) = 0;

    // Withdraws owner's registration, if any; the combination is free at once.
    virtual void Unregister(const void* owner) = 0;

    // These combinations are about to be registered one after another (the
    // stored shortcuts at start-up). A backend whose every answer is a round
    // trip may ask for all of them at once here, and Register then answers
    // from what it learnt. The others need do nothing.
    virtual void Expect(const std::vector<HotKeyCombination>& combinations) { (void)combinations; }

    // The desktop's own text for the trigger of owner's registration when the
    // desktop bound something else than the combination asked for (the user
    // chose another one in the desktop's settings); "" otherwise.
    virtual std::string DesktopTrigger(const void* owner) const
    {
        (void)owner;
        return {};
    }

    // Who holds combination on the desktop, asked after the desktop refused
    // it; Unknown where the desktop cannot tell. Combinations held by this
    // registrar's own owners are the caller's to know.
    virtual HotKeyHolder Holder(HotKeyCombination combination)
    {
        (void)combination;
        return {};
    }

    // While a press handler runs: the token the desktop sent with the press
    // for bringing a window to the front ("" when it sent none).
    virtual std::string PressActivationToken() const { return {}; }
};

}  // namespace vantroo
