#pragma once
// The driver's mixer as the applet uses it: find the mixer device of the driver among all mixer
// devices, open it (optionally with a sink for control-change notifications), find the ON/OFF
// switch of a source line by the line's short name, and read and write such a switch.
//
// A DriverMixer is the library's process-wide mixer state (the open handle and the mixer id); a
// program owns one. Not thread-safe: the user-interface thread uses it. Each operation blocks for
// its platform calls. Failures are reported only through the boolean results.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/mixer.h"

namespace drvctl {

// The size of the platform's control record, written into a description that a find filled.
inline constexpr std::uint32_t kMixerControlRecordSize = 148;
// The control id that marks a description standing for no control.
inline constexpr std::uint32_t kNoControlId = 0xFFFFFFFF;

// What a find fills and the value operations use: the record's size field and the control.
// Callers mark a control that was not found with absent(): size 0 and control id -1.
struct MixerControlDescription {
    std::uint32_t size = 0;
    platform::MixerControl control;

    static MixerControlDescription absent()
    {
        MixerControlDescription d;
        d.control.controlId = kNoControlId;
        return d;
    }
    bool isAbsent() const { return size == 0 && control.controlId == kNoControlId; }
};

class DriverMixer {
public:
    explicit DriverMixer(platform::Mixers& mixers);
    ~DriverMixer(); // closes the mixer

    DriverMixer(const DriverMixer&) = delete;
    DriverMixer& operator=(const DriverMixer&) = delete;

    // Finds the first mixer device whose product name's first word (up to the first space, or
    // the whole name) is "OSTREL" ignoring case, and opens it; with a sink, its control changes
    // are delivered through notificationFd()/dispatchNotifications(). An open mixer is closed
    // first, so a handle is never lost.
    bool OpenDriverMixer(platform::MixerNotificationSink* notify);
    // Closes the mixer if open; the handle is null and the mixer id 0 afterwards.
    void CloseDriverMixer();

    // The ON/OFF switch of the source line short-named "SPDIF" (ignoring case) on the recording
    // destination; looked for only when that destination has at least 9 sources.
    bool FindSpdifInControl(MixerControlDescription* description);
    // The ON/OFF switch of the source line short-named `shortName` (ignoring case) on the
    // speakers destination.
    bool FindOutputLineControl(std::string_view shortName, MixerControlDescription* description);

    // One 32-bit value of one channel. A failed read leaves `value` as it was.
    bool GetControlValue(const MixerControlDescription& description, std::uint32_t& value);
    bool SetControlValue(const MixerControlDescription& description, std::uint32_t value);

    // --- State --------------------------------------------------------------------------------
    bool isOpen() const { return handle_ != nullptr; }
    std::uint32_t mixerId() const { return mixerId_; }
    // The open handle (its id is what notifications carry); null when closed.
    platform::MixerHandle* handle() const { return handle_.get(); }
    // Readable while notifications wait (-1 when closed or opened without a sink).
    int notificationFd() const { return handle_ ? handle_->notificationFd() : -1; }
    std::size_t dispatchNotifications() { return handle_ ? handle_->dispatchNotifications() : 0; }

private:
    bool findSwitch(std::uint32_t destinationType, std::string_view shortName, std::uint32_t minimumSources,
                    MixerControlDescription* description);

    platform::Mixers& mixers_;
    std::unique_ptr<platform::MixerHandle> handle_;
    std::uint32_t mixerId_ = 0;
};

} // namespace drvctl
