/*
 * Finds the driver's mixer among the system's devices by the first word of its product name and
 * keeps one open handle to it. The control searches walk from a destination to a named source line
 * to that line's on/off switch, and the description they fill is what the value calls take.
 * Searches and value calls return false until OpenDriverMixer has succeeded, and again after
 * CloseDriverMixer.
 */
#include "drvctl/driver_mixer.h"

#include <algorithm>
#include <optional>

#include "platform/ascii.h"

namespace drvctl {
namespace {

constexpr std::string_view kDriverMixerWord = "OSTREL";
constexpr std::string_view kSpdifLine = "SPDIF";
// The S/PDIF input is only looked for on a recording destination with more than 8 sources.
constexpr std::uint32_t kSpdifMinimumSources = 9;

// The product name up to its first space character, or the whole name without one.
std::string_view firstWord(std::string_view name)
{
    // Without a space, find returns npos and substr then yields the whole name.
    return name.substr(0, name.find(' '));
}

} // namespace

DriverMixer::DriverMixer(platform::Mixers& mixers) : mixers_(mixers) {}

DriverMixer::~DriverMixer()
{
    CloseDriverMixer();
}

bool DriverMixer::OpenDriverMixer(platform::MixerNotificationSink* notify)
{
    // Drops any earlier handle first, so a failed reopen leaves the mixer closed rather than on
    // the old device.
    CloseDriverMixer();
    const std::uint32_t count = mixers_.deviceCount();
    if (count == 0)
        return false;
    bool matched = false;
    // The loop ends at the first match, so mixerId_ still holds the matching device when open is
    // called.
    for (std::uint32_t i = 0; i < count && !matched; ++i) {
        auto id = mixers_.deviceId(i);
        mixerId_ = id.value;
        auto caps = mixers_.capabilities(mixerId_);
        matched =
            caps && platform::equalIgnoringAsciiCase(firstWord(caps.value.productName), kDriverMixerWord);
    }
    if (!matched)
        return false;
    auto opened = mixers_.open(mixerId_, notify);
    if (!opened)
        return false;
    handle_ = std::move(opened.value);
    return true;
}

void DriverMixer::CloseDriverMixer()
{
    handle_.reset();
    mixerId_ = 0;
}

bool DriverMixer::FindSpdifInControl(MixerControlDescription* description)
{
    // With 8 sources the search fails before a name is compared; with 9 it goes on.
    return findSwitch(platform::component::kDstWaveIn, kSpdifLine, kSpdifMinimumSources, description);
}

bool DriverMixer::FindOutputLineControl(std::string_view shortName, MixerControlDescription* description)
{
    // A minimum of 0 switches the source count test off.
    return findSwitch(platform::component::kDstSpeakers, shortName, 0, description);
}

bool DriverMixer::findSwitch(std::uint32_t destinationType, std::string_view shortName,
                             std::uint32_t minimumSources, MixerControlDescription* description)
{
    if (!handle_ || !description)
        return false;
    auto destination = handle_->lineByComponentType(destinationType);
    if (!destination || destination.value.connections < minimumSources)
        return false;
    std::optional<std::uint32_t> lineId;
    for (std::uint32_t s = 0; s < destination.value.connections && !lineId; ++s) {
        auto source = handle_->lineBySource(destination.value.destination, s);
        // A source that cannot be read is passed over, and the first line with the right name
        // wins.
        if (source && platform::equalIgnoringAsciiCase(source.value.shortName, shortName))
            lineId = source.value.lineId;
    }
    if (!lineId)
        return false;
    auto control = handle_->controlByType(*lineId, platform::control_type::kOnOff);
    if (!control)
        return false;
    // The description is written only once everything is found, so a failed search leaves the
    // caller's record untouched.
    description->size = kMixerControlRecordSize;
    description->control = std::move(control.value);
    return true;
}

bool DriverMixer::GetControlValue(const MixerControlDescription& description, std::uint32_t& value)
{
    if (!handle_)
        return false;
    auto values = handle_->values(description.control.controlId, 1, 0);
    // Exactly one value is expected back; with none or several, value keeps what the caller had in
    // it.
    if (!values || values.value.size() != 1)
        return false;
    value = values.value.front();
    return true;
}

bool DriverMixer::SetControlValue(const MixerControlDescription& description, std::uint32_t value)
{
    if (!handle_)
        return false;
    const std::uint32_t one[] = {value};
    return handle_->setValues(description.control.controlId, 1, 0, one) == platform::MixerResult::Success;
}

} // namespace drvctl
