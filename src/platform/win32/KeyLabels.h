#pragma once
// Key names from the current keyboard layout.

#include "hotkeys/ShortcutCode.h"

namespace vantroo {

class Win32KeyLabels : public IKeyLabels {
public:
    // MapVirtualKey to the scan code, then GetKeyNameText with the scan code
    // alone (never the extended-key flag); "" when the key has no scan code.
    std::string KeyLabel(std::uint8_t vk) const override;
};

}  // namespace vantroo
