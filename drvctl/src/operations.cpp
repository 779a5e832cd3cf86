// The low-level operations (one pair per property set) and the high-level operations the pages
// and the rack player call over the cached path.
#include <array>

#include "byte_order.h"
#include "drvctl/driver_link.h"
#include "drvctl/property_sets.h"
#include "low_level_table.h"

namespace drvctl {

using Op = LowLevelOperation;

// This and the other low-level calls take the device path from the caller and do not touch
// cachedPath_. Each one only picks the table row that fixes the property set, direction, accepted
// ids and value sizes.
bool DriverLink::GetEaxProperties(const DevicePath& d, std::uint32_t id, std::span<std::uint8_t> v)
{
    return carry(Op::GetEax, d, id, v);
}

bool DriverLink::SetEaxProperties(const DevicePath& d, std::uint32_t id, std::span<const std::uint8_t> v)
{
    return carryWrite(Op::SetEax, d, id, v);
}

bool DriverLink::GetKaraokProperty(const DevicePath& d, std::uint32_t id, std::span<std::uint8_t> v)
{
    return carry(Op::GetKaraok, d, id, v);
}

bool DriverLink::SetKaraokProperty(const DevicePath& d, std::uint32_t id, std::span<const std::uint8_t> v)
{
    return carryWrite(Op::SetKaraok, d, id, v);
}

// This set holds the driver's own EAX switch; the reverb parameters belong to the listener set
// behind GetEaxProperties.
bool DriverLink::GetOstrelEaxProperty(const DevicePath& d, std::uint32_t id, std::span<std::uint8_t> v)
{
    return carry(Op::GetOstrelEax, d, id, v);
}

bool DriverLink::SetOstrelEaxProperty(const DevicePath& d, std::uint32_t id, std::span<const std::uint8_t> v)
{
    return carryWrite(Op::SetOstrelEax, d, id, v);
}

bool DriverLink::GetAgcProperty(const DevicePath& d, std::uint32_t id, std::span<std::uint8_t> v)
{
    return carry(Op::GetAgc, d, id, v);
}

bool DriverLink::SetAgcProperty(const DevicePath& d, std::uint32_t id, std::span<const std::uint8_t> v)
{
    return carryWrite(Op::SetAgc, d, id, v);
}

bool DriverLink::GetCodecProperty(const DevicePath& d, std::uint32_t id, std::span<std::uint8_t> v)
{
    return carry(Op::GetCodec, d, id, v);
}

bool DriverLink::SetCodecProperty(const DevicePath& d, std::uint32_t id, std::span<const std::uint8_t> v)
{
    return carryWrite(Op::SetCodec, d, id, v);
}

bool DriverLink::GetEqProperty(const DevicePath& d, std::uint32_t id, std::span<std::uint8_t> v)
{
    return carry(Op::GetEq, d, id, v);
}

bool DriverLink::SetEqProperty(const DevicePath& d, std::uint32_t id, std::span<const std::uint8_t> v)
{
    return carryWrite(Op::SetEq, d, id, v);
}

// --- High-level -------------------------------------------------------------------------------

std::optional<std::int32_t> DriverLink::readInt(LowLevelOperation op, std::uint32_t id)
{
    // CheckDevicePath has to succeed before cachedPath_ is dereferenced; the high-level calls here
    // all keep this order.
    if (!CheckDevicePath())
        return std::nullopt;
    // The buffer is four bytes, so only ids whose table size is 4 belong here. The vendor id (6
    // bytes) and the whole records need their own calls.
    std::array<std::uint8_t, 4> value{};
    if (!carry(op, *cachedPath_, id, value))
        return std::nullopt;
    return le::getInt(value.data());
}

bool DriverLink::writeInt(LowLevelOperation op, std::uint32_t id, std::int32_t value)
{
    if (!CheckDevicePath())
        return false;
    std::array<std::uint8_t, 4> bytes{};
    le::putInt(bytes.data(), value);
    // Negative values travel as two's complement: -1 is sent as FF FF FF FF.
    return carryWrite(op, *cachedPath_, id, bytes);
}

bool DriverLink::readListenerSnapshot(const DevicePath& device)
{
    EaxListenerProperties::Bytes bytes{};
    if (!GetEaxProperties(device, DSPROPERTY_EAXLISTENER_ALLPARAMETERS, bytes))
        return false;
    // The snapshot is replaced only after a successful read, so a failure keeps the previous one.
    listenerSnapshot_ = EaxListenerProperties::decode(bytes);
    return true;
}

void DriverLink::SetEnvironment(std::uint32_t preset)
{
    if (!CheckDevicePath())
        return;
    // The driver loads the preset when the environment is written, scaled by the flags in force,
    // so the flags go first. The record read back is the preset as the driver set it.
    std::array<std::uint8_t, 4> bytes{};
    le::put32(bytes.data(), kEnvironmentFlags);
    // Neither write's result is checked. The read at the end still runs, so the snapshot shows
    // what the driver holds and not what was asked for.
    SetEaxProperties(*cachedPath_, DSPROPERTY_EAXLISTENER_FLAGS, bytes);
    le::put32(bytes.data(), preset);
    SetEaxProperties(*cachedPath_, DSPROPERTY_EAXLISTENER_ENVIRONMENT, bytes);
    readListenerSnapshot(*cachedPath_);
}

bool DriverLink::GetListenerProperty(std::uint32_t id, std::span<std::uint8_t> value)
{
    // The && keeps cachedPath_ from being dereferenced when there is no device path.
    return CheckDevicePath() && GetEaxProperties(*cachedPath_, id, value);
}

bool DriverLink::SetListenerProperty(std::uint32_t id, std::span<const std::uint8_t> value)
{
    return CheckDevicePath() && SetEaxProperties(*cachedPath_, id, value);
}

std::int32_t DriverLink::GetPitchShift()
{
    // A failed read also gives 0, so callers cannot tell it from a real setting of 0. The voice
    // cancel, AGC and EAX getters behave the same way.
    return readInt(Op::GetKaraok, PROPERTY_Ostrel_PitchShift).value_or(0);
}

void DriverLink::SetPitchShift(std::int32_t steps)
{
    // The result is dropped; a caller that must know whether the write worked can read the value
    // back.
    writeInt(Op::SetKaraok, PROPERTY_Ostrel_PitchShift, steps);
}

std::int32_t DriverLink::GetVoiceCancel()
{
    return readInt(Op::GetKaraok, PROPERTY_Ostrel_VoiceCancel).value_or(0);
}

bool DriverLink::SetVoiceCancel(std::int32_t on)
{
    return writeInt(Op::SetKaraok, PROPERTY_Ostrel_VoiceCancel, on);
}

std::int32_t DriverLink::GetAgcEnable()
{
    return readInt(Op::GetAgc, PROPERTY_OSTREL_AGCENABLE).value_or(0);
}

bool DriverLink::SetAgcEnable(std::int32_t on)
{
    return writeInt(Op::SetAgc, PROPERTY_OSTREL_AGCENABLE, on);
}

std::int32_t DriverLink::GetEaxEnable()
{
    return readInt(Op::GetOstrelEax, PROPERTY_Ostrel_EaxEnable).value_or(0);
}

void DriverLink::SetEaxEnable(std::int32_t on)
{
    // The mirror takes the value just written, without a read back, and falls to 0 when the write
    // fails.
    eaxSwitchMirror_ = writeInt(Op::SetOstrelEax, PROPERTY_Ostrel_EaxEnable, on) ? on : 0;
}

bool DriverLink::GetSpeakerConfig(std::uint32_t& mask)
{
    const auto value = readInt(Op::GetCodec, PROPERTY_Ostrel_SpeakerConfig);
    // On failure mask is left as it was, so the return value must be checked before using it.
    if (value)
        mask = static_cast<std::uint32_t>(*value);
    return value.has_value();
}

bool DriverLink::SetSpeakerConfig(std::uint32_t mask)
{
    // The cast keeps all 32 bits, and GetSpeakerConfig casts back, so a mask survives the round
    // trip unchanged.
    return writeInt(Op::SetCodec, PROPERTY_Ostrel_SpeakerConfig, static_cast<std::int32_t>(mask));
}

bool DriverLink::GetCodecVendorId()
{
    // Cleared before anything can fail, so the id of an earlier read is not mistaken for the
    // current one.
    codecVendorId_ = {};
    if (!CheckDevicePath())
        return false;
    // The id is 6 bytes, three 16-bit words, so it cannot go through readInt.
    CodecVendorId::Bytes bytes{};
    if (!GetCodecProperty(*cachedPath_, PROPERTY_Ostrel_CodecVendorId, bytes))
        return false;
    codecVendorId_ = CodecVendorId::decode(bytes);
    return true;
}

bool DriverLink::RelockSpdifIn()
{
    // The driver only needs the write itself; the value carries no meaning.
    return writeInt(Op::SetCodec, PROPERTY_Ostrel_SpdifInRelock, 0);
}

bool DriverLink::GetSpdifInStatus(std::uint32_t& status)
{
    // The raw word is returned undecoded; spdifLocked, spdifRate and spdifNoCopy interpret it.
    const auto value = readInt(Op::GetCodec, PROPERTY_Ostrel_SpdifInStatus);
    if (value)
        status = static_cast<std::uint32_t>(*value);
    return value.has_value();
}

bool DriverLink::GetEqualizer(std::uint32_t id, std::span<std::uint8_t> value)
{
    // By the size table, ids 0 to 38 carry 4 bytes and id 39 the whole 120-byte record.
    return CheckDevicePath() && GetEqProperty(*cachedPath_, id, value);
}

bool DriverLink::SetEqualizer(std::uint32_t id, std::span<const std::uint8_t> value)
{
    return CheckDevicePath() && SetEqProperty(*cachedPath_, id, value);
}

std::optional<EffectSettings> DriverLink::ReadEffectSettings()
{
    if (!CheckDevicePath())
        return std::nullopt;
    // The snapshot is already replaced if a later karaoke read fails, so nullopt does not mean
    // that it is unchanged.
    if (!readListenerSnapshot(*cachedPath_))
        return std::nullopt;
    std::array<std::uint8_t, 4> voice{};
    std::array<std::uint8_t, 4> pitch{};
    if (!GetKaraokProperty(*cachedPath_, PROPERTY_Ostrel_VoiceCancel, voice))
        return std::nullopt;
    if (!GetKaraokProperty(*cachedPath_, PROPERTY_Ostrel_PitchShift, pitch))
        return std::nullopt;
    // A failed switch read is stored as 0 and does not fail the whole call, unlike the reads
    // above.
    eaxSwitchMirror_ = GetEaxEnable();
    // Released last, because every read above, GetEaxEnable included, needs the cached path.
    FreeDevicePath();
    return EffectSettings{le::getInt(voice.data()), le::getInt(pitch.data())};
}

// --- Identity ---------------------------------------------------------------------------------

void DriverLink::IdentifyCodec()
{
    // Works on the stored id without asking the driver, so GetCodecVendorId must run first.
    codecType_ = identifyCodec(codecVendorId_);
}

std::optional<std::string_view> DriverLink::GetControllerName() const
{
    // The index counts within this program's own flavour list. Index 5 is INTEL MX for the applet
    // but VIA 686A/B/8231 for the rack player.
    if (!found_ || controllerIndex_ >= flavour_.controllers.size())
        return std::nullopt;
    return flavour_.controllers[controllerIndex_].displayName;
}

} // namespace drvctl
