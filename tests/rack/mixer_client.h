#pragma once
// Another program on the rack's mixer device, as `ostrelctl mixer set` is: it finds controls by
// line and control short names and reads and sets them.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "platform/mixer.h"
#include "sandbox.h"

namespace racktest {

// Another program on the same mixer device: finds a line by "DEST" or "DEST/SOURCE" short names
// and a control on it by its short name, as `ostrelctl mixer set` does, and sets one channel.
class OtherClient {
public:
    explicit OtherClient(std::uint32_t deviceId = 0)
    {
        auto opened = mixers_->open(deviceId, nullptr);
        EXPECT_TRUE(opened) << "device " << deviceId;
        handle_ = std::move(opened.value);
    }

    platform::MixerControl control(std::string_view path, std::string_view controlName)
    {
        if (!handle_)
            return {};
        const auto slash = path.find('/');
        for (std::uint32_t d = 0;; ++d) {
            auto destination = handle_->lineByDestination(d);
            if (!destination)
                break;
            if (destination.value.shortName != path.substr(0, slash))
                continue;
            std::uint32_t lineId = destination.value.lineId;
            if (slash != std::string_view::npos) {
                for (std::uint32_t s = 0; s < destination.value.connections; ++s) {
                    auto source = handle_->lineBySource(d, s);
                    if (source && source.value.shortName == path.substr(slash + 1))
                        lineId = source.value.lineId;
                }
            }
            for (const auto& c : handle_->lineControls(lineId).value)
                if (c.shortName == controlName)
                    return c;
        }
        ADD_FAILURE() << "no control " << controlName << " on " << path;
        return {};
    }

    // Every value of the control, channel by channel (one per item for a selector).
    std::vector<std::uint32_t> get(std::string_view path, std::string_view controlName,
                                   std::uint32_t channels = 1)
    {
        auto c = control(path, controlName);
        return handle_ ? handle_->values(c.controlId, channels, c.items).value : std::vector<std::uint32_t>{};
    }

    void set(std::string_view path, std::string_view controlName, std::vector<std::uint32_t> values)
    {
        auto c = control(path, controlName);
        ASSERT_TRUE(handle_);
        ASSERT_EQ(handle_->setValues(c.controlId, 1, c.items, values), platform::MixerResult::Success)
            << path << " " << controlName;
    }

private:
    std::unique_ptr<platform::Mixers> mixers_ =
        platform::makeRuntimeDirMixers(testsupport::sandbox().runtime);
    std::unique_ptr<platform::MixerHandle> handle_;
};

} // namespace racktest
