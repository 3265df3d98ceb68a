#pragma once
// The virtual keys of keycodes in the X server's current keyboard map (which
// XWayland takes from the Wayland compositor).

#include <cstdint>
#include <vector>

namespace vantroo {

// The virtual key of each keycode's unshifted keysym, 0 where it has none;
// all 0 when there is no display.
std::vector<std::uint8_t> X11VirtualKeysOfKeycodes(const std::vector<std::uint32_t>& keycodes);

}  // namespace vantroo
