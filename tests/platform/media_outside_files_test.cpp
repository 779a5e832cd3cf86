// Every media backend, as player and as probe, opens nothing but regular files: a FIFO named as a
// media file (which an ordinary open would wait on for good) or a device is refused at once, and
// the player is left with no file.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "planted_fifo.h"
#include "platform/media.h"
#include "platform/virtual_clock.h"
#include "sandbox.h"

namespace {

using platform::MediaPlayer;
using platform::MediaRole;

struct Backend {
    const char* name;
    std::function<std::unique_ptr<MediaPlayer>(platform::VirtualClock&)> make;
    bool autoStart;
};

const Backend kBackends[] = {
    {"simulated", [](platform::VirtualClock& clock) { return platform::createSimMediaPlayer(clock); }, true},
    {"simulated probe", [](platform::VirtualClock& clock) { return platform::createSimMediaPlayer(clock); },
     false},
    {"GStreamer player",
     [](platform::VirtualClock&) {
         return platform::createGstreamerMediaPlayer(MediaRole::Player, "fakesink");
     },
     true},
    {"GStreamer probe",
     [](platform::VirtualClock&) { return platform::createGstreamerMediaPlayer(MediaRole::Probe, ""); },
     false},
};

TEST(MediaOutsideFiles, AFifoOrADeviceIsNoMediaFileAndNothingWaitsOnIt)
{
    testsupport::PlantedFifo fifo(testsupport::sandbox().base / "song.wav");
    for (const Backend& backend : kBackends) {
        for (const std::string& file : {fifo.string(), std::string("/dev/zero")}) {
            SCOPED_TRACE(std::string(backend.name) + ", " + file);
            platform::VirtualClock clock;
            const std::unique_ptr<MediaPlayer> player = backend.make(clock);
            player->setAutoStart(backend.autoStart);
            EXPECT_TRUE(fifo.endsWithoutAWriter([&] { player->setFileName(file); }));
            EXPECT_EQ(player->fileName(), "");
            EXPECT_EQ(player->duration(), 0);
            EXPECT_EQ(player->playState(), platform::play_state::kNoFile);
        }
    }
}

} // namespace
