// The effects panel: voice suppression, the environment and the key shift. Each works by one of
// two roads, chosen once at start-up: the driver's property channel when the driver answered
// (m_bDriver), else the special lines of the driver's mixer. The driver and the mixer keep the
// effect state; the members only mirror it for the display.

#include <QMenu>

#include "ui/menu_builder.h"
#include "vorlane_view.h"

namespace tumbel {
namespace {

// Where the environment menu opens, in view coordinates: beside the Toggle environment button.
constexpr QPoint kEnvironmentMenuAt{180, 110};

// Positions in the environment menu: 0..25 are the EAX 2.0 presets, then "None".
constexpr int kNoEnvironmentItem = 26;
constexpr int kPresetCount = 26;

} // namespace

bool CVorlaneView::InitRackMixer()
{
    // The object lives from here to the end, held mixer or not, so the CD line sync of the
    // transport never needs to ask whether there is one: without lines it changes nothing.
    if (!mixer_)
        mixer_ = std::make_unique<RackMixer>(services_.mixers, state_.m_bDriver);
    return mixer_->InitRackMixer(state_.m_nEnvironment, state_.m_bVoiceCancel, state_.m_nKeyShift);
}

void CVorlaneView::WriteKaraokeLineEnable()
{
    // Without the driver the karaoke line carries the voice cancellation and the key shift, so
    // it stays unmuted for as long as the program runs.
    if (mixer_)
        mixer_->WriteKaraokeLineEnable(true);
}

void CVorlaneView::RefreshEffectsFromMixer()
{
    // Another program (the control panel, ostrelctl) may have changed the lines since the last
    // tick; a failed read keeps what the panel showed.
    if (!mixer_)
        return;
    mixer_->ReadEnvironmentMode(state_.m_nEnvironment);
    mixer_->ReadVoiceCancelSwitch(state_.m_bVoiceCancel);
    mixer_->ReadKeyFader(state_.m_nKeyShift);
}

void CVorlaneView::CloseRackMixer()
{
    if (mixer_)
        mixer_->CloseRackMixer();
}

void CVorlaneView::ToggleVoiceCancel()
{
    state_.m_bVoiceCancel = !state_.m_bVoiceCancel;
    if (!state_.m_bDriver) {
        if (mixer_)
            mixer_->WriteVoiceCancelSwitch(state_.m_bVoiceCancel);
        return;
    }
    // A driver that went away since start-up: the flag changes, nothing is sent.
    if (driver_.CheckDevicePath()) {
        driver_.SetVoiceCancel(state_.m_bVoiceCancel ? 1 : 0);
        driver_.FreeDevicePath();
    }
}

void CVorlaneView::ToggleEnvironment()
{
    if (!state_.m_bDriver) {
        // Four modes in a ring: off, hall, pub, stadium. The mask also brings the start value
        // (-2, nothing read yet) and -1 into the ring.
        state_.m_nEnvironment = (state_.m_nEnvironment + 1) & 3;
        if (mixer_)
            mixer_->WriteEnvironmentMode(state_.m_nEnvironment);
        return;
    }

    if (environmentMenu_)
        environmentMenu_->close();
    std::unique_ptr<QMenu> loaded = ui::buildMenu(resources_.menu(IDR_ENVIRONMENT_MENU), this);
    QMenu* popup = ui::firstPopup(*loaded);
    if (!popup)
        return; // the language pack has no such menu: the button does nothing

    // The mark shows what the driver does, not what the panel last asked for: the preset it
    // reports while environment processing is on, else "None". A request that never reached
    // the driver leaves the mirror, and so the mark, as it was.
    const int marked = driver_.eaxSwitchMirror() != 0
                           ? static_cast<int>(driver_.listenerSnapshot().environment)
                           : kNoEnvironmentItem;
    ui::checkRadioItem(*popup, marked);

    // A choice made in the menu arrives as an ordinary command.
    environmentMenu_ = popup;
    ui::popupMenu(std::move(loaded), *popup, mapToGlobal(kEnvironmentMenuAt), this,
                  [this](int id) { OnCommand(id); });
}

void CVorlaneView::SelectEnvironment(int position)
{
    if (position < 0 || position > kNoEnvironmentItem)
        return;
    if (position < kPresetCount) {
        state_.m_nEnvironment = position;
        if (driver_.CheckDevicePath()) {
            driver_.SetEaxEnable(1);
            driver_.SetEnvironment(static_cast<std::uint32_t>(position));
            driver_.FreeDevicePath();
        }
        return;
    }
    // "None" only switches environment processing off: the driver keeps the last preset, so
    // switching on again elsewhere brings it back.
    state_.m_nEnvironment = -1;
    if (driver_.CheckDevicePath()) {
        driver_.SetEaxEnable(0);
        driver_.FreeDevicePath();
    }
}

void CVorlaneView::SetKeyShift()
{
    // The dispatch has set m_nKeyShift from the pointer; a drag sends every move, also when the
    // key stays the same.
    if (!state_.m_bDriver) {
        if (mixer_)
            mixer_->WriteKeyFader(state_.m_nKeyShift);
        return;
    }
    if (driver_.CheckDevicePath()) {
        driver_.SetPitchShift(state_.m_nKeyShift);
        driver_.FreeDevicePath();
    }
}

} // namespace tumbel
