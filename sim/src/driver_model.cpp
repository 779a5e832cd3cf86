// The simulated driver's answers to property requests. Every request is checked the way a driver
// checks it: known set, known id, a direction the property supports, a buffer of exactly the
// property's size, and a value the driver can hold. Only then does the state change.

#include "sim/driver_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "driver_state.h"
#include "platform/devices.h"
#include "sim/property_sets.h"

namespace sim {
namespace {

using platform::kStatusBufferTooSmall;
using platform::kStatusInvalidDeviceRequest;
using platform::kStatusInvalidParameter;
using platform::kStatusNotFound;
using platform::kStatusSuccess;

// One request as the set handlers see it.
struct Request {
    // A reference to the live state: handlers write straight into it, and handleProperty() puts
    // the old state back if they refuse.
    DeviceState& device;
    const DriverConfig& config;
    std::uint32_t id;
    bool write;
    // Input for a write and output for a read, in the same buffer.
    std::span<std::uint8_t> value;
    std::uint32_t& returned;
};

// Callers write `if (auto s = sizeStatus(...))`, which relies on success being zero. With 4 bytes
// expected, 3 give "buffer too small" and 5 give "invalid parameter".
std::uint32_t sizeStatus(std::span<const std::uint8_t> value, std::size_t expected)
{
    if (value.size() < expected)
        return kStatusBufferTooSmall;
    if (value.size() > expected)
        return kStatusInvalidParameter;
    return kStatusSuccess;
}

// Low byte first whatever the host's byte order: 01 02 00 00 gives 0x0201, or 513. Needs at least
// four bytes, so callers check the size first.
std::uint32_t load32(std::span<const std::uint8_t> v)
{
    return static_cast<std::uint32_t>(v[0]) | static_cast<std::uint32_t>(v[1]) << 8 |
           static_cast<std::uint32_t>(v[2]) << 16 | static_cast<std::uint32_t>(v[3]) << 24;
}

void store32(std::span<std::uint8_t> v, std::uint32_t x)
{
    for (int b = 0; b < 4; ++b)
        v[b] = static_cast<std::uint8_t>(x >> (8 * b));
}

// A read hands out `bytes`; `returned` counts them.
std::uint32_t answerRead(Request& r, std::span<const std::uint8_t> bytes)
{
    // Does not check the room in r.value; a handler must have passed sizeStatus() before it gets
    // here.
    std::copy(bytes.begin(), bytes.end(), r.value.begin());
    r.returned = static_cast<std::uint32_t>(bytes.size());
    return kStatusSuccess;
}

constexpr std::uint32_t kListenerAllParameters = 1;
constexpr std::uint32_t kListenerEnvironment = 11;
constexpr std::uint32_t kListenerEnvironmentSize = 12;
constexpr std::uint32_t kListenerIdEnd = 16;

// Treats the record as 32-bit fields laid end to end. A read cuts a slice from the encoded record;
// a write builds a changed copy and stores it only once the whole record is acceptable.
std::uint32_t handleListener(Request& r)
{
    if (r.id == 0 || r.id >= kListenerIdEnd)
        return kStatusInvalidParameter;
    const std::size_t size = r.id == kListenerAllParameters ? kListenerRecordSize : 4;
    if (auto s = sizeStatus(r.value, size))
        return s;
    auto bytes = encodeListener(r.device.listener);
    // Id 1 is the whole record and id 2 its first field. So id 11 starts at byte 4 * 9 = 36, and
    // id 15, the last, at byte 52.
    const std::size_t offset = r.id == kListenerAllParameters ? 0 : 4 * (r.id - 2);
    if (!r.write) {
        // A machine description can make listener reads fail. The check follows the id and size
        // checks, so those errors still come first, and writes are not affected.
        if (r.config.listenerReadFails)
            return kStatusInvalidDeviceRequest;
        return answerRead(r, std::span<const std::uint8_t>(bytes).subspan(offset, size));
    }

    ListenerRecord next = r.device.listener;
    if (r.id == kListenerEnvironment) {
        // Choosing an environment loads the whole preset, its flags included.
        auto preset = presetRecord(load32(r.value));
        if (!preset)
            return kStatusInvalidParameter;
        // Replaces every field, so values set one by one before this write are lost.
        next = *preset;
    } else if (r.id == kListenerEnvironmentSize) {
        float size = std::bit_cast<float>(load32(r.value));
        // Zero, negative, infinite and NaN sizes stop here, so rescaling only sees a positive
        // finite number.
        if (!std::isfinite(size) || !(size > 0))
            return kStatusInvalidParameter;
        rescaleEnvironmentSize(next, size);
    } else {
        // Patching the encoded bytes and decoding them again serves a single field and the whole
        // record alike, with no case per id.
        std::copy(r.value.begin(), r.value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        next = decodeListener(bytes);
    }
    if (!isAcceptableListener(next))
        return kStatusInvalidParameter;
    r.device.listener = next;
    return kStatusSuccess;
}

// The karaoke, EAX option and AGC sets: a few 32-bit values, read and write, each within the
// range the driver holds.
template <std::size_t N> std::uint32_t handleValues(Request& r, const std::array<PlainSetting, N>& ids)
{
    // The id is the index into the table: in the karaoke set 0 is voice cancel, 1 is pitch shift,
    // and 2 is refused.
    if (r.id >= N)
        return kStatusInvalidParameter;
    if (auto s = sizeStatus(r.value, 4))
        return s;
    const PlainSetting& setting = ids[r.id];
    // The member pointer in the table picks the DeviceState field, so one function serves all
    // three sets.
    std::int32_t& slot = r.device.*setting.field;
    if (!r.write) {
        store32(r.value, static_cast<std::uint32_t>(slot));
        r.returned = 4;
        return kStatusSuccess;
    }
    // The range is checked on the signed value. For pitch shift, 0xFFFFFFFC is -4 and accepted,
    // while 5 is above the high limit and refused.
    const auto value = static_cast<std::int32_t>(load32(r.value));
    if (value < setting.low || value > setting.high)
        return kStatusInvalidParameter;
    slot = value;
    return kStatusSuccess;
}

// The order of entries defines the property ids, so reordering them changes what clients reach.
constexpr std::array<PlainSetting, 2> kKaraokeIds{kVoiceCancelSetting, kPitchShiftSetting};
constexpr std::array<PlainSetting, 1> kEaxOptionIds{kEaxEnableSetting};
constexpr std::array<PlainSetting, 1> kAgcIds{kAgcEnableSetting};

constexpr std::uint32_t kCodecVendorId = 0;
constexpr std::uint32_t kCodecSpeakerConfig = 1;
constexpr std::uint32_t kCodecSpdifRelock = 2;
constexpr std::uint32_t kCodecSpdifStatus = 3;

std::uint32_t handleCodec(Request& r)
{
    // The vendor id and S/PDIF status can only be read, the relock only written. An unknown id is
    // in neither list and is refused here, so the switch below needs no case for it.
    const bool readable = r.id == kCodecVendorId || r.id == kCodecSpeakerConfig || r.id == kCodecSpdifStatus;
    const bool writable = r.id == kCodecSpeakerConfig || r.id == kCodecSpdifRelock;
    if (r.write ? !writable : !readable)
        return kStatusInvalidParameter;
    if (auto s = sizeStatus(r.value, r.id == kCodecVendorId ? 6 : 4))
        return s;
    std::uint8_t word[4];
    switch (r.id) {
    case kCodecVendorId: {
        std::uint8_t record[6];
        // Three 16-bit words, each low byte first: 0x1234 is stored as 34 12.
        for (int w = 0; w < 3; ++w) {
            record[2 * w] = static_cast<std::uint8_t>(r.config.codecVendorId[w]);
            record[2 * w + 1] = static_cast<std::uint8_t>(r.config.codecVendorId[w] >> 8);
        }
        return answerRead(r, record);
    }
    case kCodecSpeakerConfig:
        if (r.write) {
            r.device.speakerMask = load32(r.value);
            return kStatusSuccess;
        }
        store32(word, r.device.speakerMask);
        return answerRead(r, word);
    // The written value must be four bytes long but its content is not used; the write itself is
    // the command.
    case kCodecSpdifRelock:
        // The input locks again to whatever signal it now sees; without one it stays as it is.
        if (r.device.spdifLockedStatus)
            r.device.spdifStatus = *r.device.spdifLockedStatus;
        return kStatusSuccess;
    default: // kCodecSpdifStatus
        store32(word, r.device.spdifStatus);
        return answerRead(r, word);
    }
}

// Ids 0 to 38 address single values and id 39 the whole record of 30 values, 120 bytes. A driver
// without an equalizer answers as if the set were unknown, before looking at id or size.
std::uint32_t handleEqualizer(Request& r)
{
    if (!r.config.hasEqualizer)
        return kStatusNotFound; // a driver without the feature does not know the set
    if (r.id > kEqAllParametersId)
        return kStatusInvalidParameter;
    const bool whole = r.id == kEqAllParametersId;
    if (auto s = sizeStatus(r.value, whole ? 4 * kEqValueCount : 4))
        return s;
    auto& eq = r.device.equalizer;
    // A whole-record write skips the frequency slots without an error, so a client can read the
    // record, change gains and write it back. A single-id write to a frequency is refused instead.
    if (whole) {
        if (!r.write) {
            std::uint8_t bytes[4 * kEqValueCount];
            for (std::size_t i = 0; i < kEqValueCount; ++i)
                store32(std::span(bytes + 4 * i, 4), static_cast<std::uint32_t>(eq[i]));
            return answerRead(r, bytes);
        }
        // The band centres are the hardware's: a record write keeps them.
        for (std::size_t i = 0; i < kEqValueCount; ++i)
            if (!isEqFrequencySlot(i))
                eq[i] = static_cast<std::int32_t>(load32(r.value.subspan(4 * i, 4)));
        return kStatusSuccess;
    }
    // Id 39 has been dealt with above, so the id is within the 0 to 38 that eqSlotForId() accepts.
    const EqIdSlot slot = eqSlotForId(r.id);
    // One reference covers both stores, so the read and write below need not know which holds the
    // value.
    std::int32_t& target = slot.inRecord ? eq[slot.index] : r.device.equalizerExtra[slot.index];
    if (!r.write) {
        std::uint8_t word[4];
        store32(word, static_cast<std::uint32_t>(target));
        return answerRead(r, word);
    }
    if (slot.inRecord && isEqFrequencySlot(slot.index))
        return kStatusInvalidParameter; // a band centre cannot be moved
    target = static_cast<std::int32_t>(load32(r.value));
    return kStatusSuccess;
}

using SetHandler = std::uint32_t (*)(Request&);

// Holds the GUID by reference, so an entry must refer to a constant that outlives the table.
struct SetEntry {
    const platform::Guid& guid;
    SetHandler handler;
};

// The lambdas capture nothing, which lets them convert to SetHandler; each ties the shared handler
// to its own id table.
const SetEntry kSets[] = {
    {kSetEaxListener, handleListener},
    {kSetKaraoke, [](Request& r) { return handleValues(r, kKaraokeIds); }},
    {kSetEaxOption, [](Request& r) { return handleValues(r, kEaxOptionIds); }},
    {kSetAgc, [](Request& r) { return handleValues(r, kAgcIds); }},
    {kSetCodec, handleCodec},
    {kSetEqualizer, handleEqualizer},
};

} // namespace

// Splits the id into band and part. Id 5 is band 1, part 1, so slot 4; id 38 is band 9, part 2, so
// slot 29, the last; id 35 is band 8, part 3, so extra value 8. Id 39 would give extra index 9,
// past the end, so callers must keep it out.
EqIdSlot eqSlotForId(std::uint32_t id)
{
    if (id == 0)
        return {true, 0};
    const std::size_t band = id / 4;
    const std::size_t part = id % 4;
    if (band == 0) // ids 1, 2 are gain and frequency, 3 the value outside the record
        return part == 3 ? EqIdSlot{false, 0} : EqIdSlot{true, part};
    if (part == 3)
        return {false, band};
    return {true, 3 * band + part};
}

// True for slot 2 and for 4, 7, up to 28. The slot >= 4 test comes first because the unsigned
// subtraction would wrap for smaller slots.
bool isEqFrequencySlot(std::size_t slot)
{
    return slot == 2 || (slot >= 4 && slot < kEqValueCount && (slot - 4) % 3 == 0);
}

// Decides whether a request marks the model dirty. A new setting that should survive a restart
// must be compared here, or changing it alone would not cause a save. The S/PDIF fields are left
// out, so a relock saves nothing.
bool DeviceState::samePersistentState(const DeviceState& o) const
{
    return listener == o.listener && voiceCancel == o.voiceCancel && pitchShift == o.pitchShift &&
           eaxEnable == o.eaxEnable && agcEnable == o.agcEnable && speakerMask == o.speakerMask &&
           equalizer == o.equalizer && equalizerExtra == o.equalizerExtra;
}

DeviceState initialState(const DriverConfig& config)
{
    DeviceState s;
    // The clamp keeps the number within 0 to 25, so a configured 40 becomes 25. The dereference
    // relies on a preset existing for each number in that range.
    s.listener = *presetRecord(static_cast<std::uint32_t>(std::clamp(config.initialEnvironment, 0, 25)));
    s.voiceCancel = config.voiceCancel;
    s.pitchShift = config.pitchShift;
    s.eaxEnable = config.eaxEnable;
    s.agcEnable = config.agcEnable;
    s.speakerMask = config.speakerMask;
    s.equalizer[0] = config.eqEnableMask;
    // Only gains and frequencies come from the configuration; the third values and the extra
    // values stay at zero.
    for (std::size_t band = 0; band < 10; ++band) {
        s.equalizer[eqGainSlot(band)] = config.eqGains[band];
        s.equalizer[eqFrequencySlot(band)] = config.eqFrequencies[band];
    }
    s.spdifStatus = config.spdifStatus;
    s.spdifLockedStatus = config.spdifLockedStatus;
    return s;
}

// Builds one state per device in the machine's order, so a single index finds both the description
// and the state.
DriverModel::DriverModel(const Machine& machine) : impl_(std::make_unique<Impl>())
{
    impl_->machine = machine;
    for (const DeviceDesc& device : machine.devices)
        impl_->devices.push_back(initialState(device.driver));
}

// Defaulted here rather than in the class because destroying the unique_ptr needs the complete
// Impl type.
DriverModel::~DriverModel() = default;
DriverModel::DriverModel(DriverModel&&) noexcept = default;
DriverModel& DriverModel::operator=(DriverModel&&) noexcept = default;

const Machine& DriverModel::machine() const
{
    return impl_->machine;
}

// Finds the set's handler, runs it on the live state, and undoes everything if it refuses. Checks
// go from device to set to direction, and the first failure decides the status; id, size and value
// are the handler's to check.
std::uint32_t DriverModel::handleProperty(std::size_t device, const platform::Guid& set, std::uint32_t id,
                                          std::uint32_t flags, std::span<std::uint8_t> value,
                                          std::uint32_t& returned)
{
    returned = 0;
    if (device >= impl_->devices.size())
        return kStatusInvalidDeviceRequest;
    const SetEntry* entry = nullptr;
    for (const SetEntry& candidate : kSets)
        if (candidate.guid == set)
            entry = &candidate;
    if (!entry)
        return kStatusNotFound;
    if (flags != kPropertyRead && flags != kPropertyWrite)
        return kStatusInvalidParameter;

    DeviceState& state = impl_->devices[device];
    // A full copy taken before the handler runs, used both to roll back and to detect a real
    // change.
    const DeviceState before = state;
    Request request{state,   impl_->machine.devices[device].driver, id, flags == kPropertyWrite, value,
                    returned};
    std::uint32_t status = entry->handler(request);
    if (status != kStatusSuccess) {
        state = before; // a refused request changes nothing
        returned = 0;
    } else if (!state.samePersistentState(before)) {
        // Set only when a persistent value differs, so reads and writes of the value already held
        // cause no save.
        impl_->dirty = true;
    }
    return status;
}

std::optional<EffectState> DriverModel::effectState(std::size_t device) const
{
    if (device >= impl_->devices.size())
        return std::nullopt;
    const DeviceState& s = impl_->devices[device];
    return EffectState{s.eaxEnable != 0, s.listener.environment, s.voiceCancel != 0, s.pitchShift};
}

// Reading clears the flag, so the caller takes over the duty to save; asking twice gives false the
// second time unless something changed in between.
bool DriverModel::takeDirty()
{
    return std::exchange(impl_->dirty, false);
}

} // namespace sim
