#pragma once
// The rack player's access to the sound card's mixer, for two jobs:
//  - CD audio does not pass through the media player, so the rack copies its volume and mute onto
//    the mixer's CD source line.
//  - Without the driver's property channel, the effects work through two special destinations
//    of the driver's mixer: the effect line (a three-way selector whose items are named "hall",
//    "pub" and "stadium", and a mute) and the karaoke line (a mute and a voice-cancel switch; its
//    single source carries the key fader). They are told apart from other destinations by their
//    shapes alone: 3 sources and 4 controls, 1 source and 2 controls.
//
// A RackMixer is the program's one set of mixer state (the open handle, the lines and controls
// found). The effect values themselves are the view's members; the operations read into and
// write from them. Every operation is a few blocking requests to the mixer's driver; window
// thread only. No operation reports failure: a mixer without the lines, or a request the driver
// refuses, changes nothing, and a failed read leaves the caller's value as it was.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "mixer/rack_mixer_scaling.h"
#include "platform/mixer.h"

namespace tumbel {

// A line id that stands for no line.
inline constexpr std::uint32_t kNoLine = 0xFFFFFFFF;

class RackMixer {
public:
    // `driverPresent`: the driver's property channel was found, so the effects do not need the
    // mixer, but a mixer is still held for the CD line. `notify` (may be null) hears the held
    // mixer's control changes; it must outlive this object.
    RackMixer(platform::Mixers& mixers, bool driverPresent,
              platform::MixerNotificationSink* notify = nullptr);
    ~RackMixer(); // closes the mixer

    RackMixer(const RackMixer&) = delete;
    RackMixer& operator=(const RackMixer&) = delete;

    // Picks the first mixer with at least 4 destinations that has both special lines, keeps it
    // open, locates its controls and the CD line, and reads the current effects into the view's
    // members: the environment mode (0 off, 1 hall, 2 pub, 3 stadium), voice cancellation and
    // the key shift (-4 .. +4); a member whose read fails keeps its value.
    // Without such a mixer: false on the mixer road (nothing is held open); true when the driver
    // is present, holding the last mixer examined for its CD line. True at once when already
    // initialised.
    bool InitRackMixer(int& environment, bool& voiceCancel, int& keyShift);
    // Closes the mixer if one is held and forgets every line and control.
    void CloseRackMixer();

    // Environment mode from / to the effect line: muted is 0, otherwise the mode of the selected
    // item. Writing 0 mutes the line and selects the "pub" item, so that unmuting elsewhere
    // gives a mild effect; a mode outside 0 .. 3 unmutes with no item selected.
    void ReadEnvironmentMode(int& environment);
    void WriteEnvironmentMode(int environment);
    // The karaoke line unmuted while enabled.
    void WriteKaraokeLineEnable(bool enable);
    // Voice cancellation from / to the karaoke line's on/off switch (any non-zero value is on).
    void ReadVoiceCancelSwitch(bool& voiceCancel);
    void WriteVoiceCancelSwitch(bool voiceCancel);
    // Key shift from / to the key fader (rack_mixer_scaling.h).
    void ReadKeyFader(int& keyShift);
    void WriteKeyFader(int keyShift);
    // The CD line's volume (both channels) from the media player's volume (platform/media.h).
    void SyncCdLineVolume(int volume);
    // The CD line's mute from the media player's mute.
    void SyncCdLineMute(bool mute);

    // --- State, for the display and for tests ------------------------------------------------
    bool isOpen() const { return handle_ != nullptr; }
    bool isInitialised() const { return initialised_; }
    // The device id of the held mixer; nullopt when none is held.
    std::optional<std::uint32_t> deviceId() const;
    std::uint32_t effectLineId() const { return effectLineId_; }
    std::uint32_t karaokeLineId() const { return karaokeLineId_; }
    std::uint32_t keyLineId() const { return keyLineId_; }
    std::uint32_t cdLineId() const { return cdLineId_; }
    // The environment mode that selector items 0, 1 and 2 stand for.
    const std::array<int, 3>& itemModes() const { return itemModes_; }

private:
    void findSpecialLines(platform::MixerHandle& handle, std::uint32_t destinations);
    void findCdLine();
    void locateControls();
    void readItemModes();
    // Index of the first selector item standing for `mode`; item 0 when none does.
    std::size_t itemFor(int mode) const;
    void forget();

    platform::Mixers& mixers_;
    const bool driverPresent_;
    platform::MixerNotificationSink* const notify_;

    std::unique_ptr<platform::MixerHandle> handle_;
    bool initialised_ = false;

    std::uint32_t effectLineId_ = kNoLine;
    std::uint32_t karaokeLineId_ = kNoLine;
    std::uint32_t keyLineId_ = kNoLine;
    std::uint32_t cdLineId_ = kNoLine;

    platform::MixerLine effectLine_;              // its channel count sizes the selector requests
    std::vector<platform::MixerControl> effects_; // the effect line's first 4 controls
    std::size_t selectorIndex_ = 0;
    std::size_t effectMuteIndex_ = 1;
    std::array<int, 3> itemModes_{};
    std::vector<platform::MixerControl> karaoke_; // the karaoke line's first 2 controls
    std::size_t karaokeMuteIndex_ = 0;
    std::size_t switchIndex_ = 1;
    std::optional<platform::MixerControl> keyFader_;
    std::vector<platform::MixerControl> cd_; // the CD line's first 2 controls
};

} // namespace tumbel
