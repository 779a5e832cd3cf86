#pragma once
// The audio mixer service: the mixer devices of the sound hardware, their lines (destinations and
// the sources mixed into them) and the controls on those lines (switches, faders, selectors).
//
// Devices are numbered 0 .. deviceCount() - 1 in the order their drivers published them; the
// device id of device i is i. A device is opened into a MixerHandle (closed when the handle is
// destroyed). Line and control records are read through the handle; control values are 32-bit
// words, one per channel and item.
//
// Change notifications: a handle opened with a MixerNotificationSink receives an event each time
// any client (this process or another) sets one of the device's controls. Nothing arrives on its
// own: the handle offers a file descriptor that becomes readable when events are waiting, and
// dispatchNotifications() delivers them to the sink on the calling thread. An event loop watches
// the descriptor (for example with a QSocketNotifier) and calls dispatch; no thread is started.
//
// The driver going away and coming back: when the driver's process ends, requests fail with
// NoDriver and the sink hears mixerDriverLost() from the next dispatch. The handle then waits
// for a driver to publish the same mixer again (its descriptor wakes when devices are
// published); the dispatch after that reconnects, the handle gets a new id() and the sink hears
// mixerDriverBack(). Changes made while the driver was away are not announced. A handle without
// a sink tries to reach the driver again on its next request.
//
// Every call blocks the calling thread for one request to the driver (microseconds locally; a
// driver that stops answering is given up after a few seconds). One thread per handle. Nothing
// throws; every outcome is a MixerResult.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Outcomes, numbered like the multimedia system's result codes so they can travel as they are.
enum class MixerResult : std::uint32_t {
    Success = 0,
    Error = 1,             // unspecified failure, e.g. a line the driver cannot describe
    BadDeviceId = 2,       // no mixer device with that id
    NoDriver = 6,          // the driver went away (the connection to it broke)
    InvalidHandle = 5,     // the handle is closed
    InvalidParam = 11,     // a request the driver cannot take (bad channel or item count, ...)
    InvalidLine = 1024,    // no such line (component type, index or line id)
    InvalidControl = 1025, // no such control (type on that line, or control id)
    InvalidValue = 1026,   // a value outside the control's bounds
};

const char* toString(MixerResult result);

// A result together with what it produced; `value` is meaningful only on success.
template <typename T> struct MixerOutcome {
    MixerResult result = MixerResult::Error;
    T value{};

    bool ok() const { return result == MixerResult::Success; }
    explicit operator bool() const { return ok(); }
};

// Line component types.
namespace component {
inline constexpr std::uint32_t kDstUndefined = 0;
inline constexpr std::uint32_t kDstDigital = 1;
inline constexpr std::uint32_t kDstLine = 2;
inline constexpr std::uint32_t kDstMonitor = 3;
inline constexpr std::uint32_t kDstSpeakers = 4;
inline constexpr std::uint32_t kDstHeadphones = 5;
inline constexpr std::uint32_t kDstTelephone = 6;
inline constexpr std::uint32_t kDstWaveIn = 7;
inline constexpr std::uint32_t kDstVoiceIn = 8;
inline constexpr std::uint32_t kSrcUndefined = 0x1000;
inline constexpr std::uint32_t kSrcDigital = 0x1001;
inline constexpr std::uint32_t kSrcLine = 0x1002;
inline constexpr std::uint32_t kSrcMicrophone = 0x1003;
inline constexpr std::uint32_t kSrcSynthesizer = 0x1004;
inline constexpr std::uint32_t kSrcCompactDisc = 0x1005;
inline constexpr std::uint32_t kSrcTelephone = 0x1006;
inline constexpr std::uint32_t kSrcPcSpeaker = 0x1007;
inline constexpr std::uint32_t kSrcWaveOut = 0x1008;
inline constexpr std::uint32_t kSrcAuxiliary = 0x1009;
inline constexpr std::uint32_t kSrcAnalog = 0x100A;
} // namespace component

// Control types. The high bits say the value kind: switches hold 0 or 1, faders an unsigned
// value within the bounds, selectors one switch per list item.
namespace control_type {
inline constexpr std::uint32_t kBoolean = 0x20010000;
inline constexpr std::uint32_t kOnOff = 0x20010001;
inline constexpr std::uint32_t kMute = 0x20010002;
inline constexpr std::uint32_t kMono = 0x20010003;
inline constexpr std::uint32_t kLoudness = 0x20010004;
inline constexpr std::uint32_t kFader = 0x50030000;
inline constexpr std::uint32_t kVolume = 0x50030001;
inline constexpr std::uint32_t kBass = 0x50030002;
inline constexpr std::uint32_t kTreble = 0x50030003;
inline constexpr std::uint32_t kSingleSelect = 0x70010000;
inline constexpr std::uint32_t kMux = 0x70010001;
inline constexpr std::uint32_t kMultipleSelect = 0x71010000;
inline constexpr std::uint32_t kMixer = 0x71010001;
} // namespace control_type

// Control flags.
inline constexpr std::uint32_t kControlUniform = 0x1;  // one value stands for every channel
inline constexpr std::uint32_t kControlMultiple = 0x2; // one value per list item
inline constexpr std::uint32_t kControlDisabled = 0x80000000;

// Longest texts, in bytes without a terminator.
inline constexpr std::size_t kMaxProductName = 31;
inline constexpr std::size_t kMaxShortName = 15;
inline constexpr std::size_t kMaxLineName = 63;

struct MixerCaps {
    std::string productName; // e.g. "OSTREL AC97 Audio"
    std::uint32_t destinations = 0;
};

struct MixerLine {
    std::uint32_t destination = 0; // index of the destination (of the line itself or its owner)
    std::uint32_t source = 0;      // index among the destination's sources; 0 for a destination
    std::uint32_t lineId = 0;
    std::uint32_t componentType = 0;
    std::uint32_t channels = 0;
    std::uint32_t connections = 0; // sources of a destination; 0 for a source
    std::uint32_t controls = 0;
    std::string shortName;
    std::string name;
};

struct MixerControl {
    std::uint32_t controlId = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    std::uint32_t items = 0; // list items of a selector; 0 for other controls
    std::string shortName;
    std::string name;
    std::uint32_t minimum = 0; // bounds; signed controls hold two's-complement values
    std::uint32_t maximum = 0;
    std::uint32_t steps = 0;
};

struct MixerListText {
    std::uint32_t param1 = 0; // the line id a selector item stands for, or 0
    std::uint32_t param2 = 0;
    std::string name;
};

// One control change as delivered to a sink: the handle it came through (MixerHandle::id()) and
// the control's id.
struct MixerControlChange {
    std::uint32_t handle = 0;
    std::uint32_t controlId = 0;
};

class MixerNotificationSink {
public:
    virtual ~MixerNotificationSink() = default;
    // Called from MixerHandle::dispatchNotifications(), on its caller's thread.
    virtual void mixerControlChanged(const MixerControlChange& change) = 0;
    // The driver went away: requests fail until mixerDriverBack().
    virtual void mixerDriverLost() {}
    // A driver publishing the same mixer is back and the handle speaks to it: what was read
    // before may have changed meanwhile.
    virtual void mixerDriverBack() {}
};

// An open mixer device; destroying it closes it.
class MixerHandle {
public:
    virtual ~MixerHandle() = default;

    // The handle's identity, carried by its notifications; unique among open handles of a driver.
    virtual std::uint32_t id() const = 0;
    virtual std::uint32_t deviceId() const = 0;

    // Line information: the destination of a component type (first such destination), the
    // destination at an index, source `source` of destination `destination`, or any line by id.
    virtual MixerOutcome<MixerLine> lineByComponentType(std::uint32_t componentType) = 0;
    virtual MixerOutcome<MixerLine> lineByDestination(std::uint32_t destination) = 0;
    virtual MixerOutcome<MixerLine> lineBySource(std::uint32_t destination, std::uint32_t source) = 0;
    virtual MixerOutcome<MixerLine> lineById(std::uint32_t lineId) = 0;

    // The first control of `controlType` on a line; all controls of a line in order.
    virtual MixerOutcome<MixerControl> controlByType(std::uint32_t lineId, std::uint32_t controlType) = 0;
    virtual MixerOutcome<std::vector<MixerControl>> lineControls(std::uint32_t lineId) = 0;

    // Control details. `channels` is 1 (one value for all channels) up to the line's channel
    // count; `items` is the control's item count (0 for controls without items). Values come
    // channel by channel, max(items, 1) per channel. A set of a value outside the bounds fails
    // with InvalidValue and changes nothing.
    virtual MixerOutcome<std::vector<std::uint32_t>> values(std::uint32_t controlId, std::uint32_t channels,
                                                            std::uint32_t items) = 0;
    virtual MixerResult setValues(std::uint32_t controlId, std::uint32_t channels, std::uint32_t items,
                                  std::span<const std::uint32_t> values) = 0;
    virtual MixerOutcome<std::vector<MixerListText>>
    listTexts(std::uint32_t controlId, std::uint32_t channels, std::uint32_t items) = 0;

    // Readable when notifications are waiting; -1 when the handle has no sink. The descriptor
    // stays the same number for the life of the handle (while the driver is away it becomes
    // readable when devices are published, and the dispatch then tries to reconnect).
    virtual int notificationFd() const = 0;
    // Delivers every notification that has arrived to the sink, without blocking (reconnecting
    // blocks for a few requests). Returns how many control changes were delivered.
    virtual std::size_t dispatchNotifications() = 0;
};

class Mixers {
public:
    virtual ~Mixers() = default;

    // Mixer devices present now.
    virtual std::uint32_t deviceCount() = 0;
    // The device id of the device at `index` (BadDeviceId beyond the count).
    virtual MixerOutcome<std::uint32_t> deviceId(std::uint32_t index) = 0;
    virtual MixerOutcome<MixerCaps> capabilities(std::uint32_t deviceId) = 0;
    // Opens a device; with a sink, its control changes are delivered (see above). The sink must
    // outlive the handle.
    virtual MixerOutcome<std::unique_ptr<MixerHandle>> open(std::uint32_t deviceId,
                                                            MixerNotificationSink* sink) = 0;
};

// The backend that finds mixers among the devices published in `runtimeDir` (see
// platform/device_node.h) and talks to their drivers over the device sockets.
std::unique_ptr<Mixers> makeRuntimeDirMixers(std::filesystem::path runtimeDir);

} // namespace platform
