#pragma once
// The system-wide key registration that a TfisHotKey binding stands on.

#include <cstdint>
#include <functional>

namespace vantroo {

// Modifier flags as the registrar takes them (the values of the Win32 MOD_*
// flags, whose macro names <windows.h> owns).
inline constexpr unsigned kModAlt = 1;
inline constexpr unsigned kModControl = 2;
inline constexpr unsigned kModShift = 4;

class IHotKeyRegistrar {
public:
    using PressHandler = std::function<void()>;

    virtual ~IHotKeyRegistrar() = default;

    // Registers one combination for owner (at most one per owner). Answers at
    // once: false when the combination is taken, by another program or by
    // another owner. While registered, each press of the combination calls
    // onPress on the user-interface thread, once per press.
    virtual bool Register(const void* owner, unsigned modifiers, std::uint8_t vk,
                          PressHandler onPress) = 0;

    // Withdraws owner's registration, if any; the combination is free at once.
    virtual void Unregister(const void* owner) = 0;
};

}  // namespace vantroo
