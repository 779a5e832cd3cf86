#pragma once
// The rack's mixer against the simulated driver: the driver loaded from a machine description, a
// mixer client that records which devices the rack opens and closes, and a second client that
// reads and sets controls by line and control short names the way `ostrelctl mixer set` does.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../drvctl/sim_driver.h"
#include "mixer/rack_mixer.h"
#include "mixer_client.h"
#include "platform/mixer.h"
#include "sandbox.h"

namespace racktest {

// Forwards to the real handle and notes its closing.
class WatchedHandle final : public platform::MixerHandle {
public:
    WatchedHandle(std::unique_ptr<platform::MixerHandle> inner, std::vector<std::string>& log)
        : inner_(std::move(inner)), log_(log)
    {
    }
    ~WatchedHandle() override { log_.push_back("close " + std::to_string(inner_->deviceId())); }

    std::uint32_t id() const override { return inner_->id(); }
    std::uint32_t deviceId() const override { return inner_->deviceId(); }
    platform::MixerOutcome<platform::MixerLine> lineByComponentType(std::uint32_t type) override
    {
        return inner_->lineByComponentType(type);
    }
    platform::MixerOutcome<platform::MixerLine> lineByDestination(std::uint32_t d) override
    {
        return inner_->lineByDestination(d);
    }
    platform::MixerOutcome<platform::MixerLine> lineBySource(std::uint32_t d, std::uint32_t s) override
    {
        return inner_->lineBySource(d, s);
    }
    platform::MixerOutcome<platform::MixerLine> lineById(std::uint32_t lineId) override
    {
        return inner_->lineById(lineId);
    }
    platform::MixerOutcome<platform::MixerControl> controlByType(std::uint32_t lineId,
                                                                 std::uint32_t type) override
    {
        return inner_->controlByType(lineId, type);
    }
    platform::MixerOutcome<std::vector<platform::MixerControl>> lineControls(std::uint32_t lineId) override
    {
        return inner_->lineControls(lineId);
    }
    platform::MixerOutcome<std::vector<std::uint32_t>> values(std::uint32_t controlId, std::uint32_t channels,
                                                              std::uint32_t items) override
    {
        return inner_->values(controlId, channels, items);
    }
    platform::MixerResult setValues(std::uint32_t controlId, std::uint32_t channels, std::uint32_t items,
                                    std::span<const std::uint32_t> values) override
    {
        return inner_->setValues(controlId, channels, items, values);
    }
    platform::MixerOutcome<std::vector<platform::MixerListText>>
    listTexts(std::uint32_t controlId, std::uint32_t channels, std::uint32_t items) override
    {
        return inner_->listTexts(controlId, channels, items);
    }
    int notificationFd() const override { return inner_->notificationFd(); }
    std::size_t dispatchNotifications() override { return inner_->dispatchNotifications(); }

private:
    std::unique_ptr<platform::MixerHandle> inner_;
    std::vector<std::string>& log_;
};

// The platform's mixer client, logging "open N" and "close N" for every device opened through it.
class WatchedMixers final : public platform::Mixers {
public:
    std::uint32_t deviceCount() override { return inner_->deviceCount(); }
    platform::MixerOutcome<std::uint32_t> deviceId(std::uint32_t index) override
    {
        return inner_->deviceId(index);
    }
    platform::MixerOutcome<platform::MixerCaps> capabilities(std::uint32_t deviceId) override
    {
        return inner_->capabilities(deviceId);
    }
    platform::MixerOutcome<std::unique_ptr<platform::MixerHandle>>
    open(std::uint32_t deviceId, platform::MixerNotificationSink* sink) override
    {
        auto opened = inner_->open(deviceId, sink);
        if (!opened)
            return opened;
        log.push_back("open " + std::to_string(deviceId));
        return {opened.result, std::make_unique<WatchedHandle>(std::move(opened.value), log)};
    }

    std::vector<std::string> log;

private:
    std::unique_ptr<platform::Mixers> inner_ = platform::makeRuntimeDirMixers(testsupport::sandbox().runtime);
};

// The view's effect members.
struct Effects {
    int environment = -2;
    bool voiceCancel = false;
    int keyShift = 0;
};

// The driver of one machine, and the rack's mixer on it, not yet initialised.
struct RackOnMachine {
    RackOnMachine(const std::string& machine, bool driverPresent)
        : driver(machine), rack(mixers, driverPresent)
    {
    }

    drvctltest::SimDriver driver;
    WatchedMixers mixers;
    tumbel::RackMixer rack;
    Effects effects;

    bool init() { return rack.InitRackMixer(effects.environment, effects.voiceCancel, effects.keyShift); }
};

} // namespace racktest
