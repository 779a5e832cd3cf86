#pragma once
// What the sheet and its pages reach: the driver (its property channel and its mixer), the
// DirectX presence service and the interactive services. One per loaded applet; the sheet and
// the pages only borrow it. UI thread only.

#include "drvctl/driver_link.h"
#include "drvctl/driver_mixer.h"
#include "platform/directx.h"
#include "ui/services.h"

namespace zelmora {

struct AppletContext {
    drvctl::DriverLink& link;
    drvctl::DriverMixer& mixer;
    platform::directx::DirectXPresence& directx;
    ui::Services services;
};

// The window class of the maker's tray companion and the messages it understands.
inline constexpr const char* kTrayClassName = "BrantelClass";
inline constexpr std::uint32_t WM_TRAY_SHOWICON = 0x405;    // wparam: 1 show, 0 hide
inline constexpr std::uint32_t WM_TRAY_SHEETWINDOW = 0x406; // wparam: the sheet's window, 0 when it closes

// The open sheet's own window class, so that a companion started after the sheet can find it, and
// the companion's question there: the sheet answers with WM_TRAY_SHEETWINDOW and its window.
inline constexpr const char* kSheetClassName = "TonvanePropSheet";
inline constexpr std::uint32_t WM_TRAY_WHICHSHEET = 0x407;

} // namespace zelmora
