#pragma once
// Brings another program's top-level window to the front and gives it the focus, by its native
// window id. One backend per windowing system, chosen by the build:
//   raise_window_x11.cpp   X11: asks the window manager to activate it (_NET_ACTIVE_WINDOW, as a
//                          pager does) and raises it directly for a desktop without one.
//   raise_window_none.cpp  no X11 in the build: always false.
// Wayland lets no program raise another's window, so on any platform but xcb the answer is false.

#include "platform/messages.h"

namespace brantel {

// False when it cannot be done here or the window no longer exists.
bool raiseNativeWindow(platform::messages::WindowId window);

} // namespace brantel
