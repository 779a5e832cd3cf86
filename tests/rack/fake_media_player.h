/*
 * Holds a player's state in public fields and plays nothing: play, pause and stop only store a
 * state, and position moves only when someone writes it. Setting a field notifies nobody, since
 * the three handler setters drop what they are given, so a reader sees the new value at its next
 * call of a getter.
 */
#pragma once
// A media player whose values the test sets: the panel reads position, duration, volume and mute
// from it and writes volume and mute to it.

#include <string>

#include "platform/media.h"

namespace racktest {

class FakeMediaPlayer : public platform::MediaPlayer {
public:
    void setFileName(const std::string& path) override { file = path; }
    std::string fileName() const override { return file; }
    void setAutoStart(bool on) override { autoStarts = on; }
    bool autoStart() const override { return autoStarts; }
    double currentPosition() const override { return position; }
    void setCurrentPosition(double seconds) override { position = seconds; }
    double duration() const override { return length; }
    int playState() const override { return state; }
    int volume() const override { return level; }
    void setVolume(int v) override
    {
        // Out-of-range values are stored as the nearer limit. A test that writes level directly
        // bypasses this.
        level = v < platform::kMediaVolumeMin
                    ? platform::kMediaVolumeMin
                    : (v > platform::kMediaVolumeMax ? platform::kMediaVolumeMax : v);
    }
    bool mute() const override { return muted; }
    void setMute(bool on) override { muted = on; }
    int imageSourceWidth() const override { return 0; }
    void play() override { state = platform::play_state::kPlaying; }
    void pause() override { state = platform::play_state::kPaused; }
    void stop() override { state = platform::play_state::kStopped; }
    void setEndOfStreamHandler(std::function<void(std::int32_t)>) override {}
    void setPlayStateHandler(std::function<void(int, int)>) override {}
    void setVideoFrameHandler(std::function<void(const platform::VideoFrame&)>) override {}
    int eventDescriptor() const override { return -1; }
    void dispatchEvents() override {}

    std::string file;
    bool autoStarts = true;
    // The values before there is a file, together with kNoFile below. setFileName changes only
    // file, so a test sets position, length and state itself.
    double position = -1;
    double length = 0;
    int state = platform::play_state::kNoFile;
    int level = 0;
    bool muted = false;
};

} // namespace racktest
