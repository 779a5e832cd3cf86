// The simulated media player: no decoding, no sound; a position that moves with a virtual clock
// and an end of stream when it passes the file's length. Tests drive it; the rack can run on it
// (see media_sim_realtime.cpp) where no sound output is wanted.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../media_events.h"
#include "../media_wave_length.h"
#include "platform/media.h"
#include "platform/outside_file.h"
#include "platform/virtual_clock.h"

namespace platform {
namespace {

using media_detail::MediaEvents;
namespace ps = play_state;

// Length in seconds and picture size. A width of 0 means sound only: no frame is painted for such
// a file.
struct SimMedia {
    double seconds = 0;
    int width = 0;
    int height = 0;
};

// Descriptions are a few dozen bytes; anything much larger is real media, not one of them.
constexpr std::size_t kDescriptionMaxBytes = 64 * 1024;
// Bounds the buffer that setFileName allocates: 4096 by 4096 pixels of four bytes are 64 MiB.
constexpr int kPictureMaxSide = 4096;

// Accepts only a JSON object whose "simulatedMedia" is an object with a numeric "seconds".
// {"simulatedMedia":{"seconds":3,"width":320}} gives three seconds and a picture of 320 by 1.
std::optional<SimMedia> readDescription(const std::string& path)
{
    std::string text;
    if (readRegularFile(path, kDescriptionMaxBytes, text))
        return std::nullopt;
    // With exceptions turned off, bad JSON comes back as a discarded value, so ordinary media
    // files simply fail the next check.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("simulatedMedia"))
        return std::nullopt;
    const auto& m = json["simulatedMedia"];
    if (!m.is_object() || !m.contains("seconds") || !m["seconds"].is_number())
        return std::nullopt;
    SimMedia media;
    media.seconds = m["seconds"].get<double>();
    // Written as a negation so that a NaN would be refused along with negative lengths. Zero is
    // allowed: such a file ends on the first tick that finds it playing.
    if (!(media.seconds >= 0) || media.seconds > 1e9)
        return std::nullopt;
    // A missing or non-integer side counts as 0. Clamping happens in 64 bits, before the narrowing
    // to int: -5 becomes 0 and 10000 becomes 4096.
    auto side = [&](const char* key) {
        if (!m.contains(key) || !m[key].is_number_integer())
            return 0;
        return int(std::clamp<std::int64_t>(m[key].get<std::int64_t>(), 0, kPictureMaxSide));
    };
    media.width = side("width");
    // A picture with a width always has at least one row, so its frame buffer is never empty;
    // without a width the height is dropped.
    media.height = media.width > 0 ? std::max(side("height"), 1) : 0;
    return media;
}

std::optional<SimMedia> openMedia(const std::string& path)
{
    // Both readers open nothing but a regular file: a FIFO would block the probe, a device never end.
    if (auto seconds = media_detail::pcmWaveSeconds(path))
        return SimMedia{*seconds, 0, 0};
    return readDescription(path);
}

// Calls and clock ticks change the state at once but only record what happened. The handlers run
// from dispatchEvents alone, so none is called from inside a setter or a tick.
class SimMediaPlayer final : public MediaPlayer {
public:
    explicit SimMediaPlayer(VirtualClock& clock)
        : tick_(clock.listen([this](auto before, auto after) { onTick(before, after); }))
    {
    }

    void setFileName(const std::string& path) override
    {
        // An end of stream or frame still waiting belongs to the previous file and must not be
        // reported for the new one.
        events_.forgetEndOfStream();
        framePending_ = false;
        position_ = 0;
        const std::optional<SimMedia> media = path.empty() ? std::nullopt : openMedia(path);
        // An empty path closes the file, and one that can't be opened has the same effect: the old
        // file is gone, and the caller sees it from the empty name and kNoFile.
        if (!media) {
            fileName_.clear();
            media_ = {};
            setState(ps::kNoFile);
            return;
        }
        fileName_ = path;
        media_ = *media;
        frame_.assign(std::size_t(media_.width) * std::size_t(media_.height), 0);
        // If the previous file was playing and auto start is on, the state stays kPlaying and no
        // change is reported.
        setState(autoStart_ ? ps::kPlaying : ps::kStopped);
    }
    std::string fileName() const override { return fileName_; }

    void setAutoStart(bool on) override { autoStart_ = on; }
    bool autoStart() const override { return autoStart_; }

    double currentPosition() const override { return hasFile() ? position_ : -1; }
    void setCurrentPosition(double seconds) override
    {
        // Seeking past the end stops at the length: 12 in a ten-second file gives 10. The seek
        // itself does not end the stream; the next tick while playing does.
        if (hasFile())
            position_ = std::clamp(seconds, 0.0, media_.seconds);
    }
    double duration() const override { return hasFile() ? media_.seconds : 0; }

    int playState() const override { return state_; }

    int volume() const override { return volume_; }
    void setVolume(int hundredthsOfDb) override
    {
        volume_ = std::clamp(hundredthsOfDb, kMediaVolumeMin, kMediaVolumeMax);
    }
    bool mute() const override { return mute_; }
    void setMute(bool on) override { mute_ = on; }

    int imageSourceWidth() const override { return hasFile() ? media_.width : 0; }

    void play() override
    {
        if (hasFile())
            setState(ps::kPlaying);
    }
    void pause() override
    {
        if (hasFile())
            setState(ps::kPaused);
    }
    void stop() override
    {
        // The position stays where it was, so a later play resumes there. Only reaching the end or
        // opening a file rewinds.
        if (hasFile())
            setState(ps::kStopped);
    }

    void setEndOfStreamHandler(std::function<void(std::int32_t)> handler) override
    {
        onEnd_ = std::move(handler);
    }
    void setPlayStateHandler(std::function<void(int, int)> handler) override
    {
        onState_ = std::move(handler);
    }
    void setVideoFrameHandler(std::function<void(const VideoFrame&)> handler) override
    {
        onFrame_ = std::move(handler);
    }
    int eventDescriptor() const override { return events_.descriptor(); }

    void dispatchEvents() override
    {
        // Events are taken out before any handler runs, so what a handler causes by calling back
        // into the player waits for the next dispatch.
        const MediaEvents::Taken taken = events_.take();
        if (taken.state && onState_)
            onState_(taken.state->first, taken.state->second);
        if (taken.endOfStream && onEnd_)
            onEnd_(*taken.endOfStream);
        // The flag is cleared even if the frame can't be delivered. Several ticks between two
        // dispatches give a single frame, painted for the position at dispatch.
        if (std::exchange(framePending_, false) && hasFile() && media_.width > 0 && onFrame_)
            onFrame_(paintFrame());
    }

private:
    bool hasFile() const { return !fileName_.empty(); }

    void setState(int state)
    {
        if (state == state_)
            return;
        // Needs the old state, so it comes before the assignment.
        events_.stateChanged(state_, state);
        state_ = state;
    }

    // Adds the length of the step rather than reading an absolute time, so seeks and pauses need
    // no bookkeeping. In a 2.5-second file at 2.4, a step of 0.2 gives 2.6: the player rewinds to
    // 0 and stops, and the excess is dropped.
    void onTick(VirtualClock::Duration before, VirtualClock::Duration after)
    {
        if (state_ != ps::kPlaying)
            return;
        position_ += std::chrono::duration<double>(after - before).count();
        if (media_.width > 0) {
            framePending_ = true;
            // Makes the owner dispatch; without it a frame would wait until some other event came.
            events_.wake();
        }
        if (position_ >= media_.seconds) {
            // The end stops the player and rewinds it, so Play starts the file again.
            position_ = 0;
            setState(ps::kStopped);
            events_.endOfStream(0);
        }
    }

    // A plain picture whose shade follows the position, so a viewer can see it move.
    VideoFrame paintFrame()
    {
        const auto shade = std::uint32_t(std::uint8_t(position_ * 64));
        // Opaque grey, with the same shade in all three colour channels: at 1.5 seconds the shade
        // is 96 and each pixel 0xFF606060.
        std::fill(frame_.begin(), frame_.end(), 0xFF000000u | shade << 16 | shade << 8 | shade);
        VideoFrame frame;
        frame.width = media_.width;
        frame.height = media_.height;
        // In bytes, four to a pixel: a width of 320 gives 1280.
        frame.stride = media_.width * 4;
        frame.pixels = {reinterpret_cast<const std::uint8_t*>(frame_.data()), frame_.size() * 4};
        return frame;
    }

    MediaEvents events_;
    std::string fileName_;
    SimMedia media_;
    // Seconds from the start of the file; onTick and the seek keep it between 0 and the length.
    double position_ = 0;
    int state_ = ps::kNoFile;
    bool autoStart_ = true;
    int volume_ = kMediaVolumeMax;
    bool mute_ = false;
    bool framePending_ = false;
    std::vector<std::uint32_t> frame_;
    std::function<void(std::int32_t)> onEnd_;
    std::function<void(int, int)> onState_;
    std::function<void(const VideoFrame&)> onFrame_;
    // Last, so that it goes first: no tick reaches a half-destroyed player.
    VirtualClock::Subscription tick_;
};

} // namespace

std::unique_ptr<MediaPlayer> createSimMediaPlayer(VirtualClock& clock)
{
    return std::make_unique<SimMediaPlayer>(clock);
}

} // namespace platform
