#pragma once
// The one channel through which the applet and the rack player talk to the audio driver.
//
// A DriverLink is the library's process-wide state (cached interface path, matched controller,
// found flag, listener snapshot, EAX switch mirror, codec identity) plus the operations over it.
// A program owns exactly one. Every request opens the driver's wave interface, sends one
// kernel-streaming property request and closes it again; no handle stays open.
//
// Not thread-safe: one thread (the user-interface thread) uses a DriverLink. Each operation
// blocks for the duration of its device calls. Failures are reported only through results.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "drvctl/codec.h"
#include "drvctl/flavour.h"
#include "drvctl/listener.h"
#include "platform/devices.h"
#include "platform/guid.h"

namespace drvctl {

// The driver's wave interface path, upper-cased as discovery found it.
struct DevicePath {
    std::string path;
    friend bool operator==(const DevicePath&, const DevicePath&) = default;
};

// What the rack player takes over from the driver at start-up.
struct EffectSettings {
    std::int32_t voiceCancel = 0;
    std::int32_t pitchShift = 0;
};

enum class LowLevelOperation;

class DriverLink {
public:
    explicit DriverLink(platform::Devices& devices, const Flavour& flavour = programFlavour());

    // --- Discovery and transport -------------------------------------------------------------

    // The first present device of `interfaceClass` whose instance id contains `controllerId`
    // (ignoring case), and on it the first interface whose upper-cased path contains "WAVE".
    // Only the first matching device is examined.
    std::optional<DevicePath> FindAudioDevice(const platform::Guid& interfaceClass,
                                              std::string_view controllerId);

    // Start-up probe: the first controller of the list whose driver is present and answers a
    // whole-listener read. Sets the controller index, the found flag and the listener snapshot.
    // Does not keep the path it found.
    bool InitAudioDevice();

    // True when a path is cached or discovery finds it again for the remembered controller.
    bool CheckDevicePath();
    // Forgets the cached path; harmless when there is none.
    void FreeDevicePath();

    // Opens `device`, sends one property request with `value` as the value buffer (sent on a
    // write, filled on a read), closes the device. True when the driver reported success.
    bool SendKsProperty(const DevicePath& device, const platform::Guid& set, std::uint32_t id,
                        std::uint32_t flags, std::span<std::uint8_t> value);

    // --- Low-level operations, one pair per property set ---------------------------------------
    // Each checks the id against its set's rules and sends one request of the size the id
    // fixes. `value` must hold at least that many bytes (a shorter buffer is refused before the
    // device is opened). Refused ids return false and send nothing.

    bool GetEaxProperties(const DevicePath& device, std::uint32_t id, std::span<std::uint8_t> value);
    bool SetEaxProperties(const DevicePath& device, std::uint32_t id, std::span<const std::uint8_t> value);
    bool GetKaraokProperty(const DevicePath& device, std::uint32_t id, std::span<std::uint8_t> value);
    bool SetKaraokProperty(const DevicePath& device, std::uint32_t id, std::span<const std::uint8_t> value);
    bool GetOstrelEaxProperty(const DevicePath& device, std::uint32_t id, std::span<std::uint8_t> value);
    bool SetOstrelEaxProperty(const DevicePath& device, std::uint32_t id,
                              std::span<const std::uint8_t> value);
    bool GetAgcProperty(const DevicePath& device, std::uint32_t id, std::span<std::uint8_t> value);
    bool SetAgcProperty(const DevicePath& device, std::uint32_t id, std::span<const std::uint8_t> value);
    bool GetCodecProperty(const DevicePath& device, std::uint32_t id, std::span<std::uint8_t> value);
    bool SetCodecProperty(const DevicePath& device, std::uint32_t id, std::span<const std::uint8_t> value);
    bool GetEqProperty(const DevicePath& device, std::uint32_t id, std::span<std::uint8_t> value);
    bool SetEqProperty(const DevicePath& device, std::uint32_t id, std::span<const std::uint8_t> value);

    // --- High-level operations over the cached path -------------------------------------------
    // Each runs CheckDevicePath first and fails (false, 0 or no effect) when it fails. Reads
    // that return a value return 0 when the read fails.

    // Writes the listener flags (0x1F), then the environment, then reads the whole record into
    // the listener snapshot. Does not switch environment processing on.
    void SetEnvironment(std::uint32_t preset);
    bool GetListenerProperty(std::uint32_t id, std::span<std::uint8_t> value);
    bool SetListenerProperty(std::uint32_t id, std::span<const std::uint8_t> value);

    std::int32_t GetPitchShift();
    void SetPitchShift(std::int32_t steps);
    std::int32_t GetVoiceCancel();
    bool SetVoiceCancel(std::int32_t on);
    std::int32_t GetAgcEnable();
    bool SetAgcEnable(std::int32_t on);
    std::int32_t GetEaxEnable();
    // Also sets the EAX switch mirror: to `on` when the write succeeded, else to 0.
    void SetEaxEnable(std::int32_t on);

    bool GetSpeakerConfig(std::uint32_t& mask);
    bool SetSpeakerConfig(std::uint32_t mask);
    // Reads the codec vendor id record that IdentifyCodec decodes; a failed read leaves it zero.
    bool GetCodecVendorId();
    bool RelockSpdifIn();
    bool GetSpdifInStatus(std::uint32_t& status);
    bool GetEqualizer(std::uint32_t id, std::span<std::uint8_t> value);
    bool SetEqualizer(std::uint32_t id, std::span<const std::uint8_t> value);

    // The rack player's start-up read: listener record into the snapshot, voice cancellation,
    // key shift, then the EAX switch into the mirror; frees the path on success. On failure the
    // cached path stays.
    std::optional<EffectSettings> ReadEffectSettings();

    // --- Codec and controller identity ---------------------------------------------------------

    // Sets the codec type from the vendor id record; an unrecognised record gives CODEC_UNKNOWN.
    void IdentifyCodec();
    // The display name of the controller InitAudioDevice matched; nullopt when it found none.
    std::optional<std::string_view> GetControllerName() const;

    // --- State ----------------------------------------------------------------------------------

    const Flavour& flavour() const { return flavour_; }
    const std::optional<DevicePath>& cachedDevicePath() const { return cachedPath_; }
    std::size_t controllerIndex() const { return controllerIndex_; }
    bool driverFound() const { return found_; }
    const EaxListenerProperties& listenerSnapshot() const { return listenerSnapshot_; }
    std::int32_t eaxSwitchMirror() const { return eaxSwitchMirror_; }
    const CodecVendorId& codecVendorId() const { return codecVendorId_; }
    CodecType codecType() const { return codecType_; }

private:
    void trace(std::string_view line) const;
    bool carry(LowLevelOperation op, const DevicePath& device, std::uint32_t id,
               std::span<std::uint8_t> value);
    bool carryWrite(LowLevelOperation op, const DevicePath& device, std::uint32_t id,
                    std::span<const std::uint8_t> value);
    std::optional<std::int32_t> readInt(LowLevelOperation op, std::uint32_t id);
    bool writeInt(LowLevelOperation op, std::uint32_t id, std::int32_t value);
    bool readListenerSnapshot(const DevicePath& device);

    platform::Devices& devices_;
    Flavour flavour_;
    std::optional<DevicePath> cachedPath_;
    std::size_t controllerIndex_ = 0;
    bool found_ = false;
    EaxListenerProperties listenerSnapshot_;
    std::int32_t eaxSwitchMirror_ = 0;
    CodecVendorId codecVendorId_;
    CodecType codecType_ = CodecType::CODEC_UNKNOWN;
};

} // namespace drvctl
