#pragma once
// The system-wide key registration that Vantroo's shortcuts stand on: a set
// of bindings asked for at once, each answered later, on the event loop.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hotkeys/ShortcutCode.h"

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

// The combination that a shortcut code registers: its modifier bits as
// registrar flags and the low byte of its key part (bits 8 to 12 never reach
// the system).
HotKeyCombination CombinationOf(ShortcutCode key);
// The shortcut code of a combination, as a desktop's settings name it.
ShortcutCode ShortCutOfCombination(HotKeyCombination combination);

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
    bool operator==(const HotKeyHolder&) const = default;
};

// The desktop's answer about one binding.
struct BindingAnswer {
    enum class State {
        Bound,        // presses reach the binding
        Refused,      // held by another program, the desktop or another binding
        NotApproved,  // the desktop asked the user, who declined
        Unknown,      // the desktop gives no way to know whether a press arrives
    };
    State What = State::Bound;
    HotKeyHolder Holder;  // Refused: who holds it, where the desktop tells
    // Bound: the desktop's own text for the trigger when it bound another
    // combination than the one asked for (the user chose another in the
    // desktop's settings); "" otherwise.
    std::string DesktopTrigger;

    static BindingAnswer Bound(std::string desktopTrigger = {}) { return {State::Bound, {}, std::move(desktopTrigger)}; }
    static BindingAnswer Refused(HotKeyHolder holder = {}) { return {State::Refused, std::move(holder), {}}; }
    static BindingAnswer NotApproved() { return {State::NotApproved, HotKeyHolder::NotApproved(), {}}; }
    static BindingAnswer Unknown() { return {State::Unknown, {}, {}}; }
    bool operator==(const BindingAnswer&) const = default;
};

// One binding of the set: an owner (any address that stays the same while
// the binding is meant) and its combination. Name is what the desktop may
// show for it where it lists an application's shortcuts (the folder).
struct BindingRequest {
    const void* Owner = nullptr;
    HotKeyCombination Combination;
    std::string Name;
};

class IHotKeyRegistrar {
public:
    using PressHandler = std::function<void(const void* owner)>;
    using AnswerHandler = std::function<void(const void* owner, const BindingAnswer& answer)>;

    virtual ~IHotKeyRegistrar() = default;

    // Where presses and answers go. Set once, before the first Request; both
    // are called on the user-interface thread, from the event loop only.
    virtual void SetHandlers(PressHandler onPress, AnswerHandler onAnswer) = 0;

    // The bindings to hold from now on, one combination per owner. Returns at
    // once and never runs the event loop. An owner that was in the set before
    // and is not now, or whose combination changed, is released before
    // Request returns: its old combination is free where the system frees it
    // at once. An owner that is new, or whose combination changed, is
    // answered later, from the event loop, never from inside Request. An
    // owner whose combination is unchanged keeps its state and is not
    // answered again for this call. Any owner may be answered again at any
    // time later (the desktop restarted, the user approved late, the
    // keyboard map changed); the last answer is the one in force. Two owners
    // of the set with one combination: the one later in the set is refused.
    virtual void Request(const std::vector<BindingRequest>& set) = 0;

    // Whether the desktop asks the user before it binds (an approval dialog).
    virtual bool AsksForApproval() const { return false; }
    // At the user's word only: asks the desktop again for every binding of
    // the set that is not bound (a cancelled or unanswered approval). The
    // answers come as for Request.
    virtual void AskAgain() {}

    // While a press handler runs: the token the desktop sent with the press
    // for bringing a window to the front ("" when it sent none).
    virtual std::string PressActivationToken() const { return {}; }
};

}  // namespace vantroo
