#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "raise_window.h"

namespace brantel {
namespace {

// The reply of an xcb request, freed when it goes.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using Freed = std::unique_ptr<Reply, FreeReply>;

bool windowExists(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_generic_error_t* error = nullptr;
    Freed<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), &error));
    std::free(error);
    return attributes != nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr)};
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

bool raiseNativeWindow(platform::messages::WindowId id)
{
    // X11 window ids are 32-bit; anything larger did not come from an X11 sheet.
    if (id == platform::messages::kNoWindow || id > std::numeric_limits<std::uint32_t>::max() || !qGuiApp)
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* connection = x11->connection();
    const auto window = static_cast<xcb_window_t>(id);
    // A sheet whose program ended without saying so leaves its id behind.
    if (!windowExists(connection, window))
        return false;
    Freed<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr)};
    const xcb_atom_t activate = atom(connection, "_NET_ACTIVE_WINDOW");
    if (!geometry || activate == XCB_ATOM_NONE)
        return false;

    // Activation is the window manager's to give: ask for it as a pager would (source 2), which
    // window managers honour even for a window of another program.
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = activate;
    event.data.data32[0] = 2;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // Without a window manager nobody acts on that; stacking it on top still shows it.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(connection);
    return true;
}

} // namespace brantel
