// The driver's persistent state as JSON:
// {"format": "nubrexd-state", "version": 1,
//  "devices": [{"instanceId": "...", "listener": {14 fields}, "voiceCancel": 0, "pitchShift": 0,
//               "eaxEnable": 0, "agcEnable": 0, "speakerMask": 63,
//               "equalizer": {"enableMask": 0, "gains": [10], "thirdValues": [9], "fourthValues": [9]}}]}
// The band frequencies and the S/PDIF input are the hardware's and are not stored. Reading is
// strict: a file that does not match this machine exactly, or holds a value the driver would refuse
// in a request, is refused as a whole.

#include <algorithm>
#include <limits>

#include "driver_state.h"

namespace sim {
namespace {

using nlohmann::json;

constexpr int kStateVersion = 1;
constexpr const char* kStateFormat = "nubrexd-state";

// Returns the value only if it is stored as an integer, so 1.0 is refused. Unsigned and signed
// storage take separate paths, since neither 64-bit type covers the other's range.
std::optional<std::int64_t> integerIn(const json& v, std::int64_t low, std::int64_t high)
{
    if (!v.is_number_integer())
        return std::nullopt;
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        // Compared as unsigned because a value above the signed 64-bit maximum would turn negative
        // in the cast below.
        if (u > static_cast<std::uint64_t>(high))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    auto s = v.get<std::int64_t>();
    if (s < low || s > high)
        return std::nullopt;
    return s;
}

std::optional<std::int32_t> int32Member(const json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    auto v =
        integerIn(*it, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (!v)
        return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

// Demands exactly `count` integers. On failure `out` may hold the elements converted before the
// bad one, so use it only after true.
bool int32Array(const json& v, std::size_t count, std::vector<std::int32_t>& out)
{
    if (!v.is_array() || v.size() != count)
        return false;
    out.clear();
    for (const json& element : v) {
        auto x = integerIn(element, std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max());
        if (!x)
            return false;
        out.push_back(static_cast<std::int32_t>(*x));
    }
    return true;
}

// Equal size plus the presence of every listed key means there are no extras, provided the list
// has no repeats. Callers rely on this before using operator[] on a const object, which is
// undefined for a missing key.
bool hasOnlyKeys(const json& object, std::initializer_list<const char*> keys)
{
    if (!object.is_object() || object.size() != keys.size())
        return false;
    for (const char* key : keys)
        if (!object.contains(key))
            return false;
    return true;
}

} // namespace

json deviceStateToJson(const DeviceDesc& desc, const DeviceState& s)
{
    json gains = json::array();
    json third = json::array();
    for (std::size_t band = 0; band < 10; ++band) {
        gains.push_back(s.equalizer[eqGainSlot(band)]);
        // Band 0 has no third value, so this array gets nine entries and band 1 lands at index 0.
        if (band > 0)
            third.push_back(s.equalizer[eqThirdSlot(band)]);
    }
    return json{{"instanceId", desc.instanceId},
                {"listener", listenerToJson(s.listener)},
                {"voiceCancel", s.voiceCancel},
                {"pitchShift", s.pitchShift},
                {"eaxEnable", s.eaxEnable},
                {"agcEnable", s.agcEnable},
                {"speakerMask", s.speakerMask},
                {"equalizer",
                 {{"enableMask", s.equalizer[0]},
                  {"gains", gains},
                  {"thirdValues", third},
                  {"fourthValues", s.equalizerExtra}}}};
}

// Builds the new state in a copy of `current`, which keeps whatever the JSON does not carry, and
// returns nullopt at the first mismatch without touching the original.
std::optional<DeviceState> deviceStateFromJson(const json& o, const DeviceDesc& desc,
                                               const DeviceState& current)
{
    if (!hasOnlyKeys(o, {"instanceId", "listener", "voiceCancel", "pitchShift", "eaxEnable", "agcEnable",
                         "speakerMask", "equalizer"}))
        return std::nullopt;
    // The type test comes first because get<std::string>() throws on any other type.
    if (!o["instanceId"].is_string() || o["instanceId"].get<std::string>() != desc.instanceId)
        return std::nullopt;
    DeviceState s = current;
    auto listener = listenerFromJson(o["listener"]);
    // The bounds make the later cast to 32 bits lossless: 4294967295 passes and 4294967296 is
    // refused.
    auto speakerMask = integerIn(o["speakerMask"], 0, std::numeric_limits<std::uint32_t>::max());
    if (!listener || !speakerMask)
        return std::nullopt;
    // The table supplies key, range and destination member for each setting. A key added there
    // must also join the key list checked above, so that the lookup never meets an absent member.
    for (const PlainSetting& setting : kPlainSettings) {
        auto value = integerIn(o[setting.key], setting.low, setting.high);
        if (!value)
            return std::nullopt;
        s.*setting.field = static_cast<std::int32_t>(*value);
    }
    const json& eq = o["equalizer"];
    if (!hasOnlyKeys(eq, {"enableMask", "gains", "thirdValues", "fourthValues"}))
        return std::nullopt;
    auto enableMask = int32Member(eq, "enableMask");
    std::vector<std::int32_t> gains, third, fourth;
    if (!enableMask || !int32Array(eq["gains"], 10, gains) || !int32Array(eq["thirdValues"], 9, third) ||
        !int32Array(eq["fourthValues"], kEqExtraCount, fourth))
        return std::nullopt;

    s.listener = *listener;
    s.speakerMask = static_cast<std::uint32_t>(*speakerMask);
    s.equalizer[0] = *enableMask;
    for (std::size_t band = 0; band < 10; ++band) {
        s.equalizer[eqGainSlot(band)] = gains[band];
        // Undoes the offset from saving: band 1 reads third[0] and band 9 reads third[8].
        if (band > 0)
            s.equalizer[eqThirdSlot(band)] = third[band - 1];
    }
    std::copy(fourth.begin(), fourth.end(), s.equalizerExtra.begin());
    return s;
}

// Description and state are paired by index, so both vectors must keep the same order, which is
// also the order in the file.
json DriverModel::saveState() const
{
    json devices = json::array();
    for (std::size_t i = 0; i < impl_->devices.size(); ++i)
        devices.push_back(deviceStateToJson(impl_->machine.devices[i], impl_->devices[i]));
    return json{{"format", kStateFormat}, {"version", kStateVersion}, {"devices", devices}};
}

bool DriverModel::loadState(const json& state)
{
    if (!hasOnlyKeys(state, {"format", "version", "devices"}))
        return false;
    // The integer test is needed since the JSON library compares numbers across types and would
    // take 1.0 as equal to 1.
    if (state["format"] != kStateFormat || !state["version"].is_number_integer() ||
        state["version"] != kStateVersion)
        return false;
    const json& devices = state["devices"];
    if (!devices.is_array() || devices.size() != impl_->devices.size())
        return false;
    // Collected aside so that a failure on the second device does not leave the first one already
    // changed.
    std::vector<DeviceState> restored;
    for (std::size_t i = 0; i < impl_->devices.size(); ++i) {
        auto device = deviceStateFromJson(devices[i], impl_->machine.devices[i], impl_->devices[i]);
        if (!device)
            return false;
        restored.push_back(*device);
    }
    // Reached only once every device has been accepted. Pointers or references to the old elements
    // do not survive this.
    impl_->devices = std::move(restored);
    return true;
}

} // namespace sim
