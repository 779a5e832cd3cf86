#pragma once
// Records what a media player delivers through dispatchEvents(), and waits on its event
// descriptor the way an event loop would.

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "platform/media.h"

namespace testsupport {

struct MediaRecorder {
    std::vector<std::int32_t> ends;
    std::vector<std::pair<int, int>> states;
    int frames = 0;
    platform::VideoFrame lastFrame; // pixels are not kept past the handler
    bool framePixelsCoverPicture = false;
    std::uint32_t centrePixel = 0; // 0xAARRGGBB

    explicit MediaRecorder(platform::MediaPlayer& player)
    {
        player.setEndOfStreamHandler([this](std::int32_t code) { ends.push_back(code); });
        player.setPlayStateHandler([this](int from, int to) { states.emplace_back(from, to); });
        player.setVideoFrameHandler([this](const platform::VideoFrame& frame) {
            ++frames;
            lastFrame = frame;
            framePixelsCoverPicture =
                frame.stride >= frame.width * 4 &&
                frame.pixels.size() >= std::size_t(frame.stride) * std::size_t(frame.height);
            if (framePixelsCoverPicture) {
                const std::size_t at = std::size_t(frame.height / 2) * std::size_t(frame.stride) +
                                       std::size_t(frame.width / 2) * 4;
                std::memcpy(&centrePixel, frame.pixels.data() + at, sizeof centrePixel);
            }
            lastFrame.pixels = {};
        });
    }
};

// True when the descriptor is readable right now.
inline bool eventsWaiting(const platform::MediaPlayer& player)
{
    pollfd p{player.eventDescriptor(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

// Waits on the descriptor and dispatches until `done` holds; false when `timeout` passes first.
// `eachRound` runs after every wake-up (and at least every 20 ms), to sample the player.
inline bool dispatchUntil(platform::MediaPlayer& player, const std::function<bool()>& done,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20),
                          const std::function<void()>& eachRound = {})
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{player.eventDescriptor(), POLLIN, 0};
        ::poll(&p, 1, int(std::min<long long>(left.count(), 20)));
        player.dispatchEvents();
        if (eachRound)
            eachRound();
    }
    return true;
}

} // namespace testsupport
