#include "platform/x11/X11Keycodes.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "platform/linux/VirtualKeys.h"

namespace vantroo {

std::vector<std::uint8_t> X11VirtualKeysOfKeycodes(const std::vector<std::uint32_t>& keycodes)
{
    std::vector<std::uint8_t> vks(keycodes.size(), 0);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        if (xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection)) {
            for (std::size_t i = 0; i < keycodes.size(); ++i) {
                if (keycodes[i] < 8 || keycodes[i] > 255)
                    continue;
                vks[i] = VirtualKeyForKeysym(xcb_key_symbols_get_keysym(symbols, xcb_keycode_t(keycodes[i]), 0));
            }
            xcb_key_symbols_free(symbols);
        }
    }
    xcb_disconnect(connection);
    return vks;
}

}  // namespace vantroo
