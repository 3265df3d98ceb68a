#include "platform/x11/X11ActiveWindow.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace vantroo {

namespace {

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    return Reply(xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 1024),
                                        nullptr),
                 &std::free);
}

}  // namespace

std::optional<FocusedWindowHint> ActiveX11Window()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return std::nullopt;
    // A connection of its own for one question: the hot keys' connection is
    // busy with its grabs, and this asks the server three small things.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                           &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return std::nullopt;
    xcb_connection_t* c = connection.get();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return std::nullopt;
    const xcb_atom_t active = Atom(c, "_NET_ACTIVE_WINDOW"), pid = Atom(c, "_NET_WM_PID"),
                     name = Atom(c, "_NET_WM_NAME"), utf8 = Atom(c, "UTF8_STRING");
    const Reply activeReply = Property(c, screen->root, active, XCB_ATOM_WINDOW);
    if (!activeReply || xcb_get_property_value_length(activeReply.get()) < 4)
        return std::nullopt;
    const xcb_window_t window = *static_cast<const xcb_window_t*>(xcb_get_property_value(activeReply.get()));
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;
    const Reply pidReply = Property(c, window, pid, XCB_ATOM_CARDINAL);
    if (!pidReply || xcb_get_property_value_length(pidReply.get()) < 4)
        return std::nullopt;
    FocusedWindowHint hint;
    hint.Pid = long(*static_cast<const uint32_t*>(xcb_get_property_value(pidReply.get())));
    if (const Reply title = Property(c, window, name, utf8))
        hint.Title.assign(static_cast<const char*>(xcb_get_property_value(title.get())),
                          std::size_t(xcb_get_property_value_length(title.get())));
    return hint;
}

}  // namespace vantroo
