#pragma once
// Names of keys outside the fixed key-name tables, taken from the keysym
// that stands for the virtual-key code.
//
// Hot keys are grabbed by keysym in the current keyboard mapping, so the
// keysym's own label is what the user has to press on whatever layout is
// active; no X connection is needed and the labels never go stale.

#include <cstdint>
#include <string>

#include "hotkeys/ShortcutCode.h"

namespace vantroo {

class X11KeyLabels : public IKeyLabels {
public:
    std::string KeyLabel(std::uint8_t vk) const override;

    // The printable Latin-1 character of keysym as UTF-8 (letters upper-case),
    // else a readable name; "" for keysyms without one.
    static std::string KeysymLabel(std::uint32_t keysym);
};

}  // namespace vantroo
