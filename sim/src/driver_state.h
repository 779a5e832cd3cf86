#pragma once
// The state behind DriverModel, shared by its source files (requests, persistence, control).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "eax_listener.h"
#include "sim/driver_model.h"
#include "sim/machine.h"

namespace sim {

inline constexpr std::size_t kEqValueCount = 30;
inline constexpr std::uint32_t kEqAllParametersId = 39;

// Equalizer record slots: 0 enable mask, band 0 at 1 (gain) and 2 (frequency), band k >= 1 at
// 3k (gain), 3k+1 (frequency) and 3k+2 (third value).
constexpr std::size_t eqGainSlot(std::size_t band)
{
    return band == 0 ? 1 : 3 * band;
}
constexpr std::size_t eqFrequencySlot(std::size_t band)
{
    return band == 0 ? 2 : 3 * band + 1;
}
constexpr std::size_t eqThirdSlot(std::size_t band)
{
    return 3 * band + 2;
} // band >= 1
bool isEqFrequencySlot(std::size_t slot);

// The single-value ids number four values per band: id 0 is the enable mask, band 0 has ids 1
// (gain), 2 (frequency) and 3, band k >= 1 ids 4k (gain), 4k+1 (frequency), 4k+2 (third value)
// and 4k+3, band 9 ends at 38. So band k's gain id is 4k (1 for band 0) while its record slot is
// 3k. The fourth value of a band (ids 3, 7, ..., 35) has no place in the record and is kept
// beside it.
inline constexpr std::size_t kEqExtraCount = 9;
struct EqIdSlot {
    bool inRecord; // true: `index` is a record slot; false: an index into the extra values
    std::size_t index;
};
EqIdSlot eqSlotForId(std::uint32_t id); // id 0..38

// One device's hardware and settings. The persistent part is what a user sets; the S/PDIF
// input follows the signal and starts from the machine description on every start.
struct DeviceState {
    ListenerRecord listener;
    std::int32_t voiceCancel = 0;
    std::int32_t pitchShift = 0;
    std::int32_t eaxEnable = 0;
    std::int32_t agcEnable = 0;
    std::uint32_t speakerMask = 0;
    std::array<std::int32_t, kEqValueCount> equalizer{};
    std::array<std::int32_t, kEqExtraCount> equalizerExtra{};

    std::uint32_t spdifStatus = 0;
    std::optional<std::uint32_t> spdifLockedStatus;

    // The settings a restart keeps (everything above the S/PDIF fields).
    bool samePersistentState(const DeviceState& other) const;
};

DeviceState initialState(const DriverConfig& config);

// The plain 32-bit settings and the values the driver holds for each: writes outside are refused,
// and so is a state file that carries one.
struct PlainSetting {
    const char* key; // in the state file
    std::int32_t DeviceState::*field;
    std::int32_t low;
    std::int32_t high;
};
inline constexpr PlainSetting kVoiceCancelSetting{"voiceCancel", &DeviceState::voiceCancel, 0, 1};
inline constexpr PlainSetting kPitchShiftSetting{"pitchShift", &DeviceState::pitchShift, -4, 4};
inline constexpr PlainSetting kEaxEnableSetting{"eaxEnable", &DeviceState::eaxEnable, 0, 1};
inline constexpr PlainSetting kAgcEnableSetting{"agcEnable", &DeviceState::agcEnable, 0, 1};
inline constexpr PlainSetting kPlainSettings[] = {kVoiceCancelSetting, kPitchShiftSetting, kEaxEnableSetting,
                                                  kAgcEnableSetting};

struct DriverModel::Impl {
    Machine machine;
    std::vector<DeviceState> devices;
    bool dirty = false;
};

// Persistent state as JSON, and its strict reading (nullopt when anything is off).
nlohmann::json deviceStateToJson(const DeviceDesc& desc, const DeviceState& state);
std::optional<DeviceState> deviceStateFromJson(const nlohmann::json& object, const DeviceDesc& desc,
                                               const DeviceState& current);

} // namespace sim
