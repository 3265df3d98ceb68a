#pragma once
// The system-wide key registration that a TfisHotKey binding stands on.

#include <cstdint>
#include <functional>

namespace vantroo {

// Modifier flags as the registrar takes them.
enum : unsigned {
    MOD_ALT = 1,
    MOD_CONTROL = 2,
    MOD_SHIFT = 4,
};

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
