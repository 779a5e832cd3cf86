/*
 * Answers mixer queries and value changes for a machine's devices from their descriptions, and
 * keeps the values their controls hold. The constructor flattens each device's controls into one
 * list, whose order fixes the control ids, then binds the controls that mirror the card's effect
 * state. Reads go through current(), which asks the card for bound controls and uses stored values
 * for the rest. Writes go through setValues(), which hands bound controls to setView().
 * takeEffectLineChanges() compares the card's state with what was last shown, and saveState() and
 * loadState() carry the values as JSON.
 */
#include "sim/mixer_model.h"

#include <algorithm>
#include <limits>

#include "platform/devices.h"
#include "platform/effect_lines.h"
#include "sim/property_sets.h"

namespace sim {
namespace {

using nlohmann::json;
using platform::MixerResult;
namespace mw = platform::mixer_wire;
namespace ct = platform::control_type;
namespace lines = platform::effect_lines;

// The upper 16 bits of a line id hold the source part, the lower 16 the destination index. The
// 0xFFFF masks used below depend on this shift and must change with it.
constexpr std::uint32_t kSourceShift = 16;

// The source is stored one higher than its index, so a zero upper half means the destination's own
// line. Destination 1, source 2 gives 3 << 16 | 1 = 0x30001, while destination 1 itself has the id
// 1. lineDesc undoes this.
std::uint32_t sourceLineId(std::size_t destination, std::size_t source)
{
    return static_cast<std::uint32_t>((source + 1) << kSourceShift | destination);
}

// The caller supplies the indices, id and connection count because a line description does not
// know its own place. Destination lines are passed source 0, the same as their first source, so
// lineId is what tells the two apart.
platform::MixerLine describeLine(const MixerLineDesc& l, std::size_t destination, std::size_t source,
                                 std::uint32_t lineId, std::uint32_t connections)
{
    platform::MixerLine line;
    line.destination = static_cast<std::uint32_t>(destination);
    line.source = static_cast<std::uint32_t>(source);
    line.lineId = lineId;
    line.componentType = l.componentType;
    line.channels = l.channels;
    line.connections = connections;
    line.controls = static_cast<std::uint32_t>(l.controls.size());
    line.shortName = l.shortName;
    line.name = l.name;
    return line;
}

// The value is an empty T here, so it carries no information; callers look at the result first.
template <typename T> platform::MixerOutcome<T> fail(MixerResult result)
{
    return {result, T{}};
}

template <typename T> platform::MixerOutcome<T> success(T value)
{
    return {MixerResult::Success, std::move(value)};
}

// Accepts whole numbers from 0 to 4294967295 and nothing else: -1, 4294967296, 3.0 and "3" all
// give nullopt. The second test is needed because the library keeps signed and unsigned integers
// as separate kinds, so a non-negative number stored from a signed value fails the first.
std::optional<std::uint32_t> word(const json& v)
{
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(v.get<std::uint64_t>());
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0 &&
        v.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(v.get<std::int64_t>());
    return std::nullopt;
}

json failure(std::string message)
{
    return json{{"ok", false}, {"error", std::move(message)}};
}

} // namespace

// Copies the descriptions in a first pass and takes pointers into them in a second. Merging the
// passes would let a growing descs_ move its elements and leave desc pointers dangling.
MixerModel::MixerModel(const Machine& machine, DriverModel& card) : card_(card)
{
    for (const DeviceDesc& device : machine.devices)
        descs_.push_back(device.mixer);
    // descs_ is complete and never changes again, so pointers into it stay valid.
    for (const auto& desc : descs_) {
        // A device without a mixer still gets an entry, with a null desc, so that indices into
        // devices_ match those of machine.devices.
        Device device;
        if (desc) {
            device.desc = &*desc;
            for (std::size_t d = 0; d < desc->destinations.size(); ++d) {
                const auto& destination = desc->destinations[d];
                // A control's id is its position in this list plus one, so the order matters: a
                // destination's own controls first, then those of its sources, then the next
                // destination. With two controls on destination 0 and one on its first source, the
                // ids are 1, 2 and 3. Changing the order would renumber the controls for clients
                // and for saved state.
                for (const auto& control : destination.line.controls)
                    device.controls.push_back({&control,
                                               static_cast<std::uint32_t>(d),
                                               destination.line.channels,
                                               control.initial,
                                               EffectView::None,
                                               {}});
                for (std::size_t s = 0; s < destination.sources.size(); ++s)
                    for (const auto& control : destination.sources[s].controls)
                        device.controls.push_back({&control,
                                                   sourceLineId(d, s),
                                                   destination.sources[s].channels,
                                                   control.initial,
                                                   EffectView::None,
                                                   {}});
            }
        }
        devices_.push_back(std::move(device));
    }
    // Binding starts once devices_ is complete, because bindEffectLines looks its device up by
    // index.
    for (std::size_t n = 0; n < devices_.size(); ++n)
        if (devices_[n].desc)
            bindEffectLines(n);
}

// Marks the controls that show the card's effect state instead of values of their own, then loads
// what they show now. It needs the finished control list, since it keeps pointers into it while it
// works. If the card has no effect state for the device, current() returns the stored values, so
// the initial ones from the description remain.
void MixerModel::bindEffectLines(std::size_t n)
{
    Device& device = devices_[n];
    const auto& destinations = device.desc->destinations;
    // Found as the player finds them, by shape alone; a later destination replaces an earlier one.
    std::optional<std::uint32_t> effect;
    std::optional<std::uint32_t> karaoke;
    for (std::size_t d = 0; d < destinations.size(); ++d) {
        // Only the number of sources and the number of the destination's own controls are
        // compared; names and component types play no part.
        const auto connections = static_cast<std::uint32_t>(destinations[d].sources.size());
        const auto controls = static_cast<std::uint32_t>(destinations[d].line.controls.size());
        if (lines::kEffectLine.fits(connections, controls))
            effect = static_cast<std::uint32_t>(d);
        if (lines::kKaraokeLine.fits(connections, controls))
            karaoke = static_cast<std::uint32_t>(d);
    }
    // When a line carries several controls of one type, the last in list order is taken; without a
    // match the result is null and nothing is bound.
    auto lastOfType = [&](std::uint32_t lineId, std::uint32_t type) {
        Control* found = nullptr;
        for (Control& c : device.controls)
            if (c.lineId == lineId && c.desc->type == type)
                found = &c;
        return found;
    };
    // Takes the first control on the line whatever its type, so the caller has to check that its
    // range suits.
    auto firstOn = [&](std::uint32_t lineId) {
        auto it = std::find_if(device.controls.begin(), device.controls.end(),
                               [&](const Control& c) { return c.lineId == lineId; });
        return it == device.controls.end() ? nullptr : &*it;
    };

    if (effect) {
        // A selector without items offers nothing to map to modes, so it stays an ordinary control
        // with stored values.
        if (Control* selector = lastOfType(*effect, ct::kMux); selector && !selector->desc->items.empty()) {
            selector->view = EffectView::EnvironmentSelector;
            for (std::size_t i = 0; i < selector->desc->items.size(); ++i)
                selector->itemModes.push_back(lines::itemMode(i, selector->desc->items[i]));
        }
        if (Control* mute = lastOfType(*effect, ct::kMute))
            mute->view = EffectView::EnvironmentMute;
    }
    // Karaoke binding is independent of the effect line: either can be present without the other.
    if (karaoke) {
        if (Control* onOff = lastOfType(*karaoke, ct::kOnOff))
            onOff->view = EffectView::VoiceSwitch;
        // The key fader is the one control of the karaoke line's source; it can only show the key
        // when it holds every fader position.
        Control* key = destinations[*karaoke].sources.empty() ? nullptr : firstOn(sourceLineId(*karaoke, 0));
        // The range has to start at 0 and reach the fader position of the largest key shift. A
        // control with list items or a shorter range stays unbound and keeps its stored values.
        if (key && key->desc->items.empty() && key->desc->minimum == 0 &&
            key->desc->maximum >= lines::keyFaderValue(lines::kMaxKeyShift))
            key->view = EffectView::KeyFader;
    }
    // What the description gave these controls is not used: the driver's state is what they show.
    for (Control& c : device.controls)
        if (c.view != EffectView::None)
            c.values = current(n, c);
}

// The single place that decides where a control's values come from, used by values(), saveState(),
// control() and the change detection. Reading control.values directly would give a bound control's
// last recorded state, which may be behind the card.
std::vector<std::uint32_t> MixerModel::current(std::size_t device, const Control& control) const
{
    if (control.view == EffectView::None)
        return control.values;
    const std::optional<EffectState> state = card_.effectState(device);
    // Without effect state the last recorded values stand in, so a read still has something to
    // return.
    if (!state)
        return control.values;
    return viewValues(control.view, *state, control.values.size(), control.itemModes);
}

// True also when there are no devices at all, since none_of holds for an empty list.
bool MixerModel::empty() const
{
    return std::none_of(devices_.begin(), devices_.end(), [](const Device& d) { return d.desc != nullptr; });
}

// The bounds test has to come first, as the index comes straight from callers. The public queries
// run this check, directly or through findControl, before they touch devices_[device].
bool MixerModel::hasMixer(std::size_t device) const
{
    return device < devices_.size() && devices_[device].desc;
}

// An unknown device is BadDeviceId here, whereas the line and control queries answer InvalidHandle
// for the same condition.
platform::MixerOutcome<platform::MixerCaps> MixerModel::caps(std::size_t device) const
{
    if (!hasMixer(device))
        return fail<platform::MixerCaps>(MixerResult::BadDeviceId);
    const MixerDesc& desc = *devices_[device].desc;
    return success(
        platform::MixerCaps{desc.productName, static_cast<std::uint32_t>(desc.destinations.size())});
}

// Splits an id made by sourceLineId: 0x30001 gives d = 1 and s = 3, hence sources[2] of
// destination 1. Returns null for an id that names no line. The caller must already know that the
// device has a mixer, because desc is dereferenced unchecked.
const MixerLineDesc* MixerModel::lineDesc(const Device& device, std::uint32_t lineId) const
{
    const std::size_t d = lineId & 0xFFFF;
    const std::size_t s = lineId >> kSourceShift;
    if (d >= device.desc->destinations.size())
        return nullptr;
    const auto& destination = device.desc->destinations[d];
    // This case must be handled before the subtraction below, since s is unsigned and s - 1 would
    // wrap around for 0.
    if (s == 0)
        return &destination.line;
    return s - 1 < destination.sources.size() ? &destination.sources[s - 1] : nullptr;
}

// What a and b mean depends on by: a is a component type, a destination index or a line id, and b
// is used only for Source, as the source index within destination a. All ways of asking end in the
// same two lambdas, so a line is described identically however it was found.
platform::MixerOutcome<platform::MixerLine> MixerModel::line(std::size_t device, mw::LineBy by,
                                                             std::uint32_t a, std::uint32_t b) const
{
    using Outcome = platform::MixerOutcome<platform::MixerLine>;
    if (!hasMixer(device))
        return fail<platform::MixerLine>(MixerResult::InvalidHandle);
    const auto& destinations = devices_[device].desc->destinations;
    auto destinationLine = [&](std::size_t d) -> Outcome {
        const auto& dst = destinations[d];
        return success(describeLine(dst.line, d, 0, static_cast<std::uint32_t>(d),
                                    static_cast<std::uint32_t>(dst.sources.size())));
    };
    auto sourceLine = [&](std::size_t d, std::size_t s) -> Outcome {
        const MixerLineDesc& src = destinations[d].sources[s];
        // An unreadable source exists but cannot be described, so it gives Error rather than
        // InvalidLine.
        if (src.unreadable)
            return fail<platform::MixerLine>(MixerResult::Error);
        return success(describeLine(src, d, s, sourceLineId(d, s), 0));
    };
    switch (by) {
    case mw::LineBy::ComponentType:
        // The first match wins, and a destination is tested before its own sources, then the next
        // destination. An unreadable source that matches ends the search with its error; later
        // lines of that type are not tried.
        for (std::size_t d = 0; d < destinations.size(); ++d) {
            if (destinations[d].line.componentType == a)
                return destinationLine(d);
            for (std::size_t s = 0; s < destinations[d].sources.size(); ++s)
                if (destinations[d].sources[s].componentType == a)
                    return sourceLine(d, s);
        }
        return fail<platform::MixerLine>(MixerResult::InvalidLine);
    case mw::LineBy::Destination:
        return a < destinations.size() ? destinationLine(a)
                                       : fail<platform::MixerLine>(MixerResult::InvalidLine);
    case mw::LineBy::Source:
        if (a >= destinations.size() || b >= destinations[a].sources.size())
            return fail<platform::MixerLine>(MixerResult::InvalidLine);
        return sourceLine(a, b);
    case mw::LineBy::LineId: {
        // Once lineDesc has accepted the id, both halves are known to be in range, so the indexing
        // below needs no further tests.
        if (!lineDesc(devices_[device], a))
            return fail<platform::MixerLine>(MixerResult::InvalidLine);
        const std::size_t s = a >> kSourceShift;
        return s == 0 ? destinationLine(a & 0xFFFF) : sourceLine(a & 0xFFFF, s - 1);
    }
    }
    // Reached when by holds a value outside the cases above.
    return fail<platform::MixerLine>(MixerResult::InvalidParam);
}

// The id is passed in because a Control does not store it; it follows from the position in the
// device's list.
platform::MixerControl MixerModel::describe(const Control& control, std::uint32_t controlId) const
{
    const MixerControlDesc& d = *control.desc;
    platform::MixerControl c;
    c.controlId = controlId;
    c.type = d.type;
    c.flags =
        (d.uniform ? platform::kControlUniform : 0) | (d.items.empty() ? 0 : platform::kControlMultiple);
    c.items = static_cast<std::uint32_t>(d.items.size());
    c.shortName = d.shortName;
    c.name = d.name;
    c.minimum = d.minimum;
    c.maximum = d.maximum;
    c.steps = d.steps;
    return c;
}

// Searches the result of lineControls, so a bad device or line gives the same error as there, and
// the first control of the type wins. InvalidControl means that the line exists but has no such
// control.
platform::MixerOutcome<platform::MixerControl>
MixerModel::controlByType(std::size_t device, std::uint32_t lineId, std::uint32_t type) const
{
    auto all = lineControls(device, lineId);
    if (!all)
        return fail<platform::MixerControl>(all.result);
    for (auto& control : all.value)
        if (control.type == type)
            return success(std::move(control));
    return fail<platform::MixerControl>(MixerResult::InvalidControl);
}

// A line without controls is a success with an empty list; only an unknown line is an error.
platform::MixerOutcome<std::vector<platform::MixerControl>>
MixerModel::lineControls(std::size_t device, std::uint32_t lineId) const
{
    if (!hasMixer(device))
        return fail<std::vector<platform::MixerControl>>(MixerResult::InvalidHandle);
    const Device& dev = devices_[device];
    if (!lineDesc(dev, lineId))
        return fail<std::vector<platform::MixerControl>>(MixerResult::InvalidLine);
    std::vector<platform::MixerControl> controls;
    // Ids count over the whole device rather than over the line, so those returned for one line
    // need not start at 1.
    for (std::size_t i = 0; i < dev.controls.size(); ++i)
        if (dev.controls[i].lineId == lineId)
            controls.push_back(describe(dev.controls[i], static_cast<std::uint32_t>(i + 1)));
    return success(std::move(controls));
}

// Turns an id back into a list position: id 1 is controls[0], and 0 is never valid. A null result
// covers both a missing mixer and a bad id, so callers ask hasMixer again to choose the error.
const MixerModel::Control* MixerModel::findControl(std::size_t device, std::uint32_t controlId) const
{
    if (!hasMixer(device) || controlId == 0 || controlId > devices_[device].controls.size())
        return nullptr;
    return &devices_[device].controls[controlId - 1];
}

namespace {

// Whether a details request fits the control: 1 up to its line's channels, its own item count.
bool fitsControl(const MixerControlDesc& desc, std::uint32_t lineChannels, std::uint32_t channels,
                 std::uint32_t items)
{
    return channels >= 1 && channels <= lineChannels && items == desc.items.size();
}

} // namespace

// Returns the values channel by channel, with one value per item inside each channel. Asking for
// fewer channels than the line has gives the first ones.
platform::MixerOutcome<std::vector<std::uint32_t>> MixerModel::values(std::size_t device,
                                                                      std::uint32_t controlId,
                                                                      std::uint32_t channels,
                                                                      std::uint32_t items) const
{
    const Control* control = findControl(device, controlId);
    if (!control)
        return fail<std::vector<std::uint32_t>>(hasMixer(device) ? MixerResult::InvalidControl
                                                                 : MixerResult::InvalidHandle);
    if (!fitsControl(*control->desc, control->channels, channels, items))
        return fail<std::vector<std::uint32_t>>(MixerResult::InvalidParam);
    // A control without list items still has one value per channel, hence the minimum of 1.
    const std::size_t perChannel = std::max<std::size_t>(items, 1);
    const std::vector<std::uint32_t> all = current(device, *control);
    std::vector<std::uint32_t> out;
    for (std::uint32_t c = 0; c < channels; ++c) {
        // For a uniform control every requested channel repeats the first block. Otherwise, with 3
        // items and 2 channels, the blocks start at 0 and 3 and six values come back.
        const std::size_t from = control->desc->uniform ? 0 : c * perChannel;
        out.insert(out.end(), all.begin() + static_cast<std::ptrdiff_t>(from),
                   all.begin() + static_cast<std::ptrdiff_t>(from + perChannel));
    }
    return success(std::move(out));
}

platform::MixerOutcome<std::vector<platform::MixerListText>> MixerModel::listTexts(std::size_t device,
                                                                                   std::uint32_t controlId,
                                                                                   std::uint32_t channels,
                                                                                   std::uint32_t items) const
{
    using Texts = std::vector<platform::MixerListText>;
    const Control* control = findControl(device, controlId);
    if (!control)
        return fail<Texts>(hasMixer(device) ? MixerResult::InvalidControl : MixerResult::InvalidHandle);
    // The test for empty items is separate because a plain control asked with items = 0 would pass
    // fitsControl.
    if (control->desc->items.empty() || !fitsControl(*control->desc, control->channels, channels, items))
        return fail<Texts>(MixerResult::InvalidParam);
    // A selector on a destination picks among its sources: item i stands for source i.
    const std::uint32_t lineId = control->lineId;
    // Stays 0 for a control on a source line, so its items then refer to no line.
    std::size_t sources = 0;
    if ((lineId >> kSourceShift) == 0)
        sources = devices_[device].desc->destinations[lineId & 0xFFFF].sources.size();
    // The texts are repeated for each channel, in the layout that values() uses. On destination 0
    // with two sources, a three-item selector gives the line ids 0x10000, 0x20000 and 0, the last
    // because no source matches that item.
    Texts texts;
    for (std::uint32_t c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < control->desc->items.size(); ++i)
            texts.push_back({i < sources ? sourceLineId(lineId & 0xFFFF, i) : 0, 0, control->desc->items[i]});
    return success(std::move(texts));
}

// Checks the whole request before storing anything, so a refused call leaves the control as it
// was. changed is true only when the shown values differ afterwards, which lets callers skip
// needless notifications.
MixerResult MixerModel::setValues(std::size_t device, std::uint32_t controlId, std::uint32_t channels,
                                  std::uint32_t items, std::span<const std::uint32_t> values, bool& changed)
{
    changed = false;
    const Control* found = findControl(device, controlId);
    if (!found)
        return hasMixer(device) ? MixerResult::InvalidControl : MixerResult::InvalidHandle;
    // findControl returns a const pointer, so the control is looked up again for writing; the id
    // is already known to be in range.
    Control& control = devices_[device].controls[controlId - 1];
    const MixerControlDesc& desc = *control.desc;
    const std::size_t perChannel = std::max<std::size_t>(items, 1);
    if (!fitsControl(desc, control.channels, channels, items) || values.size() != channels * perChannel)
        return MixerResult::InvalidParam;
    for (std::uint32_t v : values)
        if (v < desc.minimum || v > desc.maximum)
            return MixerResult::InvalidValue;
    // Bound controls leave here, because their values belong to the card. The size test above
    // guarantees that at least one full channel is there to pass on.
    if (control.view != EffectView::None)
        return setView(device, control, values.first(perChannel), changed);
    // Working on a copy makes it possible to compare old and new, so that writing the same values
    // again neither sets dirty_ nor reports a change.
    std::vector<std::uint32_t> next = control.values;
    const std::size_t stored = next.size() / perChannel;
    for (std::size_t c = 0; c < stored; ++c) {
        // One channel given sets them all; a uniform control keeps the first channel's values.
        const std::size_t from = channels == 1 || desc.uniform ? 0 : c;
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(from * perChannel), perChannel,
                    next.begin() + static_cast<std::ptrdiff_t>(c * perChannel));
    }
    if (next != control.values) {
        control.values = std::move(next);
        changed = true;
        dirty_ = true;
    }
    return MixerResult::Success;
}

// Translates the request into a property write on the card, then reads back what the control
// shows. The card has the last word, so the values afterwards may differ from those sent. dirty_
// is left alone; loadState does not restore bound controls anyway.
MixerResult MixerModel::setView(std::size_t device, Control& control, std::span<const std::uint32_t> first,
                                bool& changed)
{
    const std::optional<EffectState> state = card_.effectState(device);
    if (!state)
        return MixerResult::Error;
    // The first channel's values say what is meant; every channel shows the one state.
    if (auto write = viewWrite(control.view, *state, first, control.itemModes)) {
        // The property value goes out as four bytes, lowest first: 0x01020304 becomes 04 03 02 01.
        std::uint8_t bytes[4];
        for (int b = 0; b < 4; ++b)
            bytes[b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(write->value) >> (8 * b));
        std::uint32_t returned = 0;
        if (card_.handleProperty(device, write->set, write->id, kPropertyWrite, bytes, returned) !=
            platform::kStatusSuccess)
            return MixerResult::Error;
    }
    // This runs even when viewWrite asked for no write, so it also picks up a change the card made
    // earlier. Storing the result keeps takeEffectLineChanges from reporting the same change
    // again.
    std::vector<std::uint32_t> shown = current(device, control);
    changed = shown != control.values;
    control.values = std::move(shown);
    return MixerResult::Success;
}

// Reading the flag clears it: a second call returns false until setValues stores a different
// value. A caller that gets true must therefore act on it.
bool MixerModel::takeDirty()
{
    return std::exchange(dirty_, false);
}

// Finds effect changes that did not come through the control itself, such as a property set
// directly on the card or a write through another control bound to the same state. Each difference
// is appended once, because the stored values are brought up to date at the same time.
void MixerModel::takeEffectLineChanges(std::vector<MixerChange>& changes)
{
    for (std::size_t n = 0; n < devices_.size(); ++n) {
        for (std::size_t i = 0; i < devices_[n].controls.size(); ++i) {
            Control& control = devices_[n].controls[i];
            if (control.view == EffectView::None)
                continue;
            std::vector<std::uint32_t> shown = current(n, control);
            if (shown == control.values)
                continue;
            control.values = std::move(shown);
            changes.push_back({n, static_cast<std::uint32_t>(i + 1)});
        }
    }
}

// Devices are saved by position, with null for one without a mixer, and values are keyed by
// control id as text, so two controls give the keys "1" and "2". loadState expects exactly this
// form.
json MixerModel::saveState() const
{
    json devices = json::array();
    for (std::size_t n = 0; n < devices_.size(); ++n) {
        const Device& device = devices_[n];
        if (!device.desc) {
            devices.push_back(nullptr);
            continue;
        }
        // The effect lines are saved as they show, so the file keeps the shape every reader expects.
        json values = json::object();
        for (std::size_t i = 0; i < device.controls.size(); ++i)
            values[std::to_string(i + 1)] = current(n, device.controls[i]);
        devices.push_back({{"productName", device.desc->productName}, {"values", values}});
    }
    return json{{"devices", devices}};
}

// Accepts only a state that matches this machine exactly: the same number of devices, product
// names, control ids and value counts. Everything is parsed into restored first, so a false return
// leaves the present values untouched.
bool MixerModel::loadState(const json& state)
{
    if (!state.is_object() || state.size() != 1 || !state.contains("devices") ||
        !state["devices"].is_array() || state["devices"].size() != devices_.size())
        return false;
    std::vector<std::vector<std::vector<std::uint32_t>>> restored(devices_.size());
    for (std::size_t n = 0; n < devices_.size(); ++n) {
        const json& saved = state["devices"][n];
        const Device& device = devices_[n];
        if (!device.desc) {
            if (!saved.is_null())
                return false;
            // restored[n] stays empty for this device, so the loop that applies the values passes
            // over it.
            continue;
        }
        if (!saved.is_object() || saved.size() != 2 ||
            saved.value("productName", json()) != device.desc->productName || !saved.contains("values") ||
            !saved["values"].is_object() || saved["values"].size() != device.controls.size())
            return false;
        // Together with the size test above, finding each id from 1 to the control count also
        // rules out extra keys.
        for (std::size_t i = 0; i < device.controls.size(); ++i) {
            const Control& control = device.controls[i];
            auto it = saved["values"].find(std::to_string(i + 1));
            if (it == saved["values"].end() || !it->is_array() || it->size() != control.values.size())
                return false;
            std::vector<std::uint32_t> values;
            for (const json& v : *it) {
                auto x = word(v);
                // The limits are the ones setValues enforces, so loading cannot bring in a value
                // that a client could not have set. Bound controls are checked too, although their
                // values are dropped later.
                if (!x || *x < control.desc->minimum || *x > control.desc->maximum)
                    return false;
                values.push_back(*x);
            }
            restored[n].push_back(std::move(values));
        }
    }
    // The driver's properties hold the effect state; lines saved apart from it (by an older driver
    // that kept them separately) give way to them.
    for (std::size_t n = 0; n < devices_.size(); ++n)
        for (std::size_t i = 0; i < restored[n].size(); ++i)
            if (devices_[n].controls[i].view == EffectView::None)
                devices_[n].controls[i].values = std::move(restored[n][i]);
    return true;
}

// Runs a JSON command against the model and answers with a JSON object whose "ok" tells whether it
// worked. Without "device" the command goes to device 0. A "control" that is given must exist,
// whatever the op.
json MixerModel::control(const json& command, std::vector<MixerChange>& changes)
{
    const std::string op = command.value("op", "");
    std::size_t device = 0;
    if (command.contains("device")) {
        auto index = word(command["device"]);
        if (!index)
            return failure("\"device\" is a device index");
        device = *index;
    }
    if (!hasMixer(device))
        return failure("that device has no mixer");
    const Device& dev = devices_[device];
    std::optional<std::uint32_t> controlId;
    if (command.contains("control")) {
        controlId = word(command["control"]);
        if (!controlId || !findControl(device, *controlId))
            return failure("no such control");
    }
    if (op == "mixer-get") {
        // For one control "values" is an array; without "control" it is an object keyed by id, as
        // in saveState.
        if (controlId)
            return json{{"ok", true}, {"values", current(device, dev.controls[*controlId - 1])}};
        json values = json::object();
        for (std::size_t i = 0; i < dev.controls.size(); ++i)
            values[std::to_string(i + 1)] = current(device, dev.controls[i]);
        return json{{"ok", true}, {"values", values}};
    }
    if (op == "mixer-set") {
        if (!controlId || !command.contains("value"))
            return failure("mixer-set needs \"control\" and \"value\"");
        const Control& target = dev.controls[*controlId - 1];
        std::vector<std::uint32_t> wanted;
        const json& v = command["value"];
        if (v.is_array()) {
            // An array must cover all stored values, that is each item of each channel.
            if (v.size() != target.values.size())
                return failure("\"value\" needs " + std::to_string(target.values.size()) + " values");
            for (const json& x : v) {
                auto w = word(x);
                if (!w)
                    return failure("values are unsigned 32-bit integers");
                wanted.push_back(*w);
            }
        } else if (auto w = word(v)) {
            // A single number is spread over all channels and items.
            wanted.assign(target.values.size(), *w);
        } else {
            return failure("\"value\" is an unsigned 32-bit integer or an array of them");
        }
        // setValues wants channels and items separately, so the channel count is worked back from
        // the total: 6 values for a 3-item control are 2 channels. Without items the divisor is 1
        // and each value is one channel.
        const auto items = static_cast<std::uint32_t>(target.desc->items.size());
        const auto channels =
            static_cast<std::uint32_t>(wanted.size() / std::max<std::size_t>(target.desc->items.size(), 1));
        bool changed = false;
        // Using the same entry point as the client requests applies the same range checks and
        // sends bound controls to the card.
        auto result = setValues(device, *controlId, channels, items, wanted, changed);
        if (result != MixerResult::Success)
            return failure(std::string("the mixer refused the values: ") + platform::toString(result));
        if (changed)
            changes.push_back({device, *controlId});
        return json{{"ok", true}, {"changed", changed}};
    }
    return failure("unknown op \"" + op + "\"");
}

} // namespace sim
