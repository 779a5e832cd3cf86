/*
 * Reports failure for every window, so an icon click opens the control panel instead.
 */
#include "raise_window.h"

namespace brantel {

bool raiseNativeWindow(platform::messages::WindowId)
{
    return false;
}

} // namespace brantel
