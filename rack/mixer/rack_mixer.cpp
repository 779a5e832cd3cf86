/*
 * Finds the mixer that carries the effect and karaoke lines, keeps it open, and reads and writes
 * effect values and the CD line's volume and mute through it. InitRackMixer() fills the shared
 * state, which is the handle, the line ids, copies of the controls and the indexes into them; the
 * read and write operations look their control up there and do nothing when it is absent.
 * CloseRackMixer() empties that state, after which InitRackMixer() can search again.
 */
#include "mixer/rack_mixer.h"

#include <algorithm>

namespace tumbel {
namespace {

namespace ct = platform::control_type;

// A mixer with fewer destinations cannot be the driver's: it is not even opened.
constexpr std::uint32_t kMinimumDestinations = 4;

// The special lines' shapes, the only thing that tells them from the other destinations.
using platform::effect_lines::kEffectLine;
using platform::effect_lines::kKaraokeLine;

// How many of each line's controls are kept.
constexpr std::size_t kEffectControls = 4;
constexpr std::size_t kKaraokeControls = 2;
constexpr std::size_t kCdControls = 2;
using platform::effect_lines::kDefaultItemModes;
using platform::effect_lines::kModeItems;

// The CD volume is written to both channels of the (stereo) CD line.
constexpr std::uint32_t kCdVolumeChannels = 2;

// A refused request and a line without controls both give an empty list, so callers need only one
// check. The list may also be shorter than `count`, which is why later lookups go through at().
std::vector<platform::MixerControl> firstControls(platform::MixerHandle& handle, std::uint32_t lineId,
                                                  std::size_t count)
{
    auto controls = handle.lineControls(lineId);
    if (!controls)
        return {};
    if (controls.value.size() > count)
        controls.value.resize(count);
    // The list is a member of a local object, so a plain return would copy it; the move avoids
    // that.
    return std::move(controls.value);
}

// The position of the last control of `type`, or `fallback` when there is none.
std::size_t lastOfType(const std::vector<platform::MixerControl>& controls, std::uint32_t type,
                       std::size_t fallback)
{
    // The scan does not stop at the first match. For the types mute, volume, mute, a search for
    // mute gives 2.
    std::size_t index = fallback;
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].type == type)
            index = i;
    return index;
}

const platform::MixerControl* at(const std::vector<platform::MixerControl>& controls, std::size_t index)
{
    // The pointer refers into the vector, so it is valid only until that vector is refilled or
    // cleared.
    return index < controls.size() ? &controls[index] : nullptr;
}

const platform::MixerControl* lastControlOfType(const std::vector<platform::MixerControl>& controls,
                                                std::uint32_t type)
{
    // The list's size serves as the fallback because it is never a valid index: at() turns it into
    // null, so a missing type cannot pick an unrelated control.
    return at(controls, lastOfType(controls, type, controls.size()));
}

// One single-channel value of a control without items.
std::optional<std::uint32_t> readValue(platform::MixerHandle& handle, const platform::MixerControl& control)
{
    auto values = handle.values(control.controlId, 1, 0);
    if (!values || values.value.empty())
        return std::nullopt;
    return values.value[0];
}

void writeValue(platform::MixerHandle& handle, const platform::MixerControl& control, std::uint32_t value)
{
    const std::uint32_t values[] = {value};
    handle.setValues(control.controlId, 1, 0, values);
}

} // namespace

RackMixer::RackMixer(platform::Mixers& mixers, bool driverPresent, platform::MixerNotificationSink* notify)
    : mixers_(mixers), driverPresent_(driverPresent), notify_(notify), itemModes_(kDefaultItemModes)
{
}

RackMixer::~RackMixer()
{
    CloseRackMixer();
}

std::optional<std::uint32_t> RackMixer::deviceId() const
{
    if (!handle_)
        return std::nullopt;
    return handle_->deviceId();
}

// Devices are tried in id order and the first with both lines ends the search. The arguments are
// written only after both lines are found. When the driver is present but no mixer fits, the
// result is true while initialised_ stays false, so another call searches again.
bool RackMixer::InitRackMixer(int& environment, bool& voiceCancel, int& keyShift)
{
    if (initialised_)
        return true;
    const std::uint32_t count = mixers_.deviceCount();
    if (count == 0)
        return false;
    // Drops lines and controls from an earlier search, whose ids belong to the mixer examined
    // then. The handle itself is not touched here.
    forget();
    for (std::uint32_t id = 0; id < count; ++id) {
        auto caps = mixers_.capabilities(id);
        if (!caps || caps.value.destinations < kMinimumDestinations)
            continue;
        auto opened = mixers_.open(id, notify_);
        if (!opened || !opened.value)
            continue;
        findSpecialLines(*opened.value, caps.value.destinations);
        if (effectLineId_ != kNoLine && karaokeLineId_ != kNoLine) {
            handle_ = std::move(opened.value);
            break;
        }
        // A mixer with only one of the two lines is no match. Clearing both ids keeps that line
        // from being paired with the other line of the next mixer.
        effectLineId_ = kNoLine;
        karaokeLineId_ = kNoLine;
        // With the driver present the mixer is still wanted for its CD line: the latest one
        // examined is held (the one before it closes). On the mixer road it closes here.
        if (driverPresent_)
            handle_ = std::move(opened.value);
    }
    // Runs before the early return below, so a mixer held without the special lines still gets its
    // CD controls.
    findCdLine();
    // One id is enough to test: after the loop the two are either both set or both kNoLine.
    if (effectLineId_ == kNoLine)
        return driverPresent_;

    // The order matters: locateControls() finds the selector that readItemModes() asks about, and
    // ReadEnvironmentMode() needs the resulting item modes to translate the selected item.
    locateControls();
    readItemModes();
    ReadEnvironmentMode(environment);
    ReadVoiceCancelSwitch(voiceCancel);
    ReadKeyFader(keyShift);
    initialised_ = true;
    return true;
}

void RackMixer::findSpecialLines(platform::MixerHandle& handle, std::uint32_t destinations)
{
    // A later destination of the same shape replaces an earlier one.
    for (std::uint32_t d = 0; d < destinations; ++d) {
        auto line = handle.lineByDestination(d);
        if (!line)
            continue;
        if (kEffectLine.fits(line.value.connections, line.value.controls))
            effectLineId_ = line.value.lineId;
        if (kKaraokeLine.fits(line.value.connections, line.value.controls))
            karaokeLineId_ = line.value.lineId;
    }
}

void RackMixer::findCdLine()
{
    if (!handle_)
        return;
    auto cd = handle_->lineByComponentType(platform::component::kSrcCompactDisc);
    if (!cd)
        return;
    cdLineId_ = cd.value.lineId;
    cd_ = firstControls(*handle_, cdLineId_, kCdControls);
}

void RackMixer::locateControls()
{
    if (auto effect = handle_->lineById(effectLineId_))
        effectLine_ = effect.value;
    if (auto karaoke = handle_->lineById(karaokeLineId_)) {
        // The key fader sits on the first source feeding the karaoke destination, so the line is
        // reached through that destination's number and source index 0.
        if (auto key = handle_->lineBySource(karaoke.value.destination, 0))
            keyLineId_ = key.value.lineId;
    }

    effects_ = firstControls(*handle_, effectLineId_, kEffectControls);
    // The current index is passed as the fallback. If no control has the wanted type, the index
    // keeps its default from forget(), and the control at that position, if there is one, is used.
    selectorIndex_ = lastOfType(effects_, ct::kMux, selectorIndex_);
    effectMuteIndex_ = lastOfType(effects_, ct::kMute, effectMuteIndex_);

    karaoke_ = firstControls(*handle_, karaokeLineId_, kKaraokeControls);
    karaokeMuteIndex_ = lastOfType(karaoke_, ct::kMute, karaokeMuteIndex_);
    switchIndex_ = lastOfType(karaoke_, ct::kOnOff, switchIndex_);

    if (keyLineId_ != kNoLine) {
        auto key = firstControls(*handle_, keyLineId_, 1);
        if (!key.empty())
            keyFader_ = key.front();
    }
}

void RackMixer::readItemModes()
{
    const platform::MixerControl* selector = at(effects_, selectorIndex_);
    if (!selector)
        return;
    auto texts = handle_->listTexts(selector->controlId, effectLine_.channels, selector->items);
    if (!texts)
        return;
    // The texts come channel by channel; the first channel's items are the names.
    const std::size_t named = std::min({kModeItems, std::size_t{selector->items}, texts.value.size()});
    for (std::size_t i = 0; i < named; ++i)
        itemModes_[i] = itemModeFromName(texts.value[i].name, kDefaultItemModes[i]);
}

std::size_t RackMixer::itemFor(int mode) const
{
    // Selector items need not be in mode order. With itemModes_ {2, 1, 3}, mode 1 is item 1 and
    // mode 3 is item 2.
    auto it = std::find(itemModes_.begin(), itemModes_.end(), mode);
    return it == itemModes_.end() ? 0 : static_cast<std::size_t>(it - itemModes_.begin());
}

void RackMixer::ReadEnvironmentMode(int& environment)
{
    const platform::MixerControl* selector = at(effects_, selectorIndex_);
    const platform::MixerControl* mute = at(effects_, effectMuteIndex_);
    if (!handle_ || !selector || !mute)
        return;
    auto items = handle_->values(selector->controlId, effectLine_.channels, selector->items);
    auto muted = readValue(*handle_, *mute);
    if (!muted)
        return;
    // A muted line means off whatever is selected, so this is decided before the selector's reply
    // is checked: a failed item request does not hide the mute.
    if (*muted != 0) {
        environment = kEnvironmentOff;
        return;
    }
    if (!items)
        return;
    // Only the first channel's items count. With several items set the last one wins; with none
    // set the mode stays as it was.
    const std::size_t count = std::min({kModeItems, std::size_t{selector->items}, items.value.size()});
    // With itemModes_ {1, 2, 3} and values {0, 1, 1}, the mode becomes 2 and then 3.
    for (std::size_t i = 0; i < count; ++i)
        if (items.value[i] != 0)
            environment = itemModes_[i];
}

void RackMixer::WriteEnvironmentMode(int environment)
{
    if (!handle_)
        return;
    // Starts as unmuted with nothing selected, which is what a mode outside the known range ends
    // up writing.
    std::uint32_t mute = 0;
    std::optional<std::size_t> selected;
    if (environment == kEnvironmentOff) {
        mute = 1;
        selected = itemFor(kEnvironmentPub);
    } else if (environment >= kEnvironmentHall && environment <= kEnvironmentStadium) {
        selected = itemFor(environment);
    }
    // When a mixer is held only for its CD line, effects_ is empty, so neither lookup finds a
    // control and nothing is written.
    if (const platform::MixerControl* selector = at(effects_, selectorIndex_)) {
        // The whole selector is sent, one value per item, so choosing one item clears the others.
        // With itemModes_ {1, 2, 3}, mode 3 sends {0, 0, 1}.
        std::vector<std::uint32_t> values(selector->items, 0);
        // The item comes from the mode table, which can be longer than this selector's item list,
        // so the index is checked first.
        if (selected && *selected < values.size())
            values[*selected] = 1;
        handle_->setValues(selector->controlId, 1, selector->items, values);
    }
    if (const platform::MixerControl* muteControl = at(effects_, effectMuteIndex_))
        writeValue(*handle_, *muteControl, mute);
}

void RackMixer::WriteKaraokeLineEnable(bool enable)
{
    // The control is a mute, so the sense is reversed: enabling writes 0.
    if (const platform::MixerControl* mute = at(karaoke_, karaokeMuteIndex_); handle_ && mute)
        writeValue(*handle_, *mute, enable ? 0 : 1);
}

void RackMixer::ReadVoiceCancelSwitch(bool& voiceCancel)
{
    const platform::MixerControl* onOff = at(karaoke_, switchIndex_);
    if (!handle_ || !onOff)
        return;
    if (auto value = readValue(*handle_, *onOff))
        voiceCancel = *value != 0;
}

void RackMixer::WriteVoiceCancelSwitch(bool voiceCancel)
{
    if (const platform::MixerControl* onOff = at(karaoke_, switchIndex_); handle_ && onOff)
        writeValue(*handle_, *onOff, voiceCancel ? 1 : 0);
}

void RackMixer::ReadKeyFader(int& keyShift)
{
    if (!handle_ || !keyFader_)
        return;
    // The fader's raw value goes through the scaling function before it reaches the caller;
    // WriteKeyFader() uses the counterpart for the other direction.
    if (auto value = readValue(*handle_, *keyFader_))
        keyShift = keyShiftFromFader(*value);
}

void RackMixer::WriteKeyFader(int keyShift)
{
    if (handle_ && keyFader_)
        writeValue(*handle_, *keyFader_, keyFaderValue(keyShift));
}

void RackMixer::SyncCdLineVolume(int volume)
{
    // Depends on the held handle and cd_, not on initialised_, so it also works with a mixer kept
    // only for the CD line.
    const platform::MixerControl* control = lastControlOfType(cd_, ct::kVolume);
    if (!handle_ || !control)
        return;
    // The result is scaled to this control's own maximum, since the range is a property of the
    // control.
    const std::uint32_t value = cdLineVolume(control->maximum, volume);
    const std::uint32_t values[kCdVolumeChannels] = {value, value};
    handle_->setValues(control->controlId, kCdVolumeChannels, 0, values);
}

void RackMixer::SyncCdLineMute(bool mute)
{
    if (const platform::MixerControl* control = lastControlOfType(cd_, ct::kMute); handle_ && control)
        writeValue(*handle_, *control, mute ? 1 : 0);
}

void RackMixer::CloseRackMixer()
{
    // Repeated calls are harmless, which matters because the destructor calls this even after an
    // explicit close.
    handle_.reset();
    initialised_ = false;
    forget();
}

// Leaves handle_ and initialised_ alone; callers deal with those. The indexes return to the
// positions that locateControls() falls back on, so a value found on one mixer is not carried over
// to the next.
void RackMixer::forget()
{
    effectLineId_ = kNoLine;
    karaokeLineId_ = kNoLine;
    keyLineId_ = kNoLine;
    cdLineId_ = kNoLine;
    effectLine_ = {};
    effects_.clear();
    selectorIndex_ = 0;
    effectMuteIndex_ = 1;
    itemModes_ = kDefaultItemModes;
    karaoke_.clear();
    karaokeMuteIndex_ = 0;
    switchIndex_ = 1;
    keyFader_.reset();
    cd_.clear();
}

} // namespace tumbel
