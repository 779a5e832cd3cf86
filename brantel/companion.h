#pragma once
// What the tray companion knows and decides, without any toolkit: whether its icon is shown,
// which control panel sheet is open, and what a click or a menu choice asks for. The program
// feeds it the messages of its port and draws the icon from it; tests drive it directly.
//
// Messages understood (posted by the control panel applet):
//   0x405 wparam 1 = show the icon, 0 = hide it; any other wparam is ignored.
//   0x406 wparam = the open sheet's native window id, 0 when it closes.
// Every other message is ignored. UI thread only.
//
// A sheet opened before the companion started told nobody its window; it holds a port of its own
// ("TonvanePropSheet") while it is open and answers 0x407 there with 0x406 to the companion.

#include <cstdint>
#include <functional>

#include "platform/messages.h"

namespace platform {
class Registry;
}

namespace brantel {

using platform::messages::Message;
using platform::messages::WindowId;

inline constexpr const char* kPortName = "BrantelClass";
inline constexpr std::uint32_t kShowIconMessage = platform::messages::kUserMessage + 5;
inline constexpr std::uint32_t kSheetWindowMessage = platform::messages::kUserMessage + 6;
inline constexpr const char* kSheetPortName = "TonvanePropSheet";
inline constexpr std::uint32_t kWhichSheetMessage = platform::messages::kUserMessage + 7;

// Asks a control panel sheet that is already open for its window; the answer arrives on the
// companion's port as kSheetWindowMessage. False when no sheet is open (or it cannot be asked).
bool askOpenSheet();

// The setting the control panel's General page stores: HKLM "Software\Ostrel\AC97 Audio\Brantel",
// value "ShowIcon", one byte. Missing, unreadable or not one byte long: shown.
inline constexpr const char* kSettingsKey = "Software\\Ostrel\\AC97 Audio\\Brantel";
inline constexpr const char* kShowIconValue = "ShowIcon";
bool readShowIcon(platform::Registry& registry);

// What the companion asks of the desktop. Each may be empty (then nothing happens).
struct CompanionActions {
    std::function<void()> openControlPanel;
    std::function<void()> openPlayer;
    // Brings the window to the front and gives it the focus. False when that cannot be done
    // here; the control panel is then opened instead, so that a click always shows something.
    std::function<bool(WindowId)> raiseWindow;
};

class Companion {
public:
    Companion(bool iconVisible, CompanionActions actions);

    // Applies one message; false when it was not understood (and so changed nothing).
    bool handle(const Message& message);

    // The icon was clicked: the open sheet comes to the front, else the control panel opens.
    void iconClicked();
    void openControlPanel();
    void openPlayer();

    bool iconVisible() const { return iconVisible_; }
    WindowId sheet() const { return sheet_; }

    // Called after the icon's visibility changed, so that a view can follow.
    void setIconListener(std::function<void()> listener) { iconListener_ = std::move(listener); }

private:
    CompanionActions actions_;
    std::function<void()> iconListener_;
    bool iconVisible_;
    WindowId sheet_ = platform::messages::kNoWindow;
};

} // namespace brantel
