/*
 * Tracks an icon's visibility and the current sheet window, both updated through handle, and turns
 * clicks into the supplied actions. The free functions use no Companion state: one reads the
 * stored icon setting, the other posts to the sheet's port.
 */
#include "companion.h"

#include <span>

#include "platform/registry.h"

namespace brantel {

bool readShowIcon(platform::Registry& registry)
{
    auto key = registry.openKey(platform::Hive::LocalMachine, kSettingsKey);
    if (!key)
        return true;
    // One byte, as the page writes it; a longer value does not fit and leaves the default.
    std::uint8_t stored = 1;
    std::size_t size = 0;
    if (key->query(kShowIconValue, std::span(&stored, 1), size) != platform::RegStatus::Ok || size != 1)
        return true;
    // Any nonzero byte counts as shown: a stored 2 gives true, though handle refuses a 2.
    return stored != 0;
}

bool askOpenSheet()
{
    const auto sheet = platform::messages::findWindow(kSheetPortName);
    return sheet && platform::messages::post(*sheet, kWhichSheetMessage, 0, 0);
}

Companion::Companion(bool iconVisible, CompanionActions actions)
    : actions_(std::move(actions)), iconVisible_(iconVisible)
{
}

bool Companion::handle(const Message& message)
{
    switch (message.message) {
    case kShowIconMessage: {
        if (message.wparam > 1)
            return false;
        const bool visible = message.wparam == 1;
        if (visible != iconVisible_) {
            // Set before the listener runs, so it sees the new state; a repeated value never
            // reaches it.
            iconVisible_ = visible;
            if (iconListener_)
                iconListener_();
        }
        return true;
    }
    case kSheetWindowMessage:
        // kNoWindow here makes later clicks go straight to the control panel.
        sheet_ = message.wparam;
        return true;
    default:
        return false;
    }
}

void Companion::iconClicked()
{
    // When raising fails, sheet_ is kept and the control panel opens instead.
    if (sheet_ != platform::messages::kNoWindow && actions_.raiseWindow && actions_.raiseWindow(sheet_))
        return;
    openControlPanel();
}

void Companion::openControlPanel()
{
    if (actions_.openControlPanel)
        actions_.openControlPanel();
}

void Companion::openPlayer()
{
    if (actions_.openPlayer)
        actions_.openPlayer();
}

} // namespace brantel
