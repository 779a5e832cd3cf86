// The player end to end on GStreamer: generated wave files play through a fakesink that keeps to
// the clock, and the end of one moves the playlist on to the next. Waits are on the player's event
// descriptor with a generous timeout; the files are a fraction of a second long.

#include <cmath>

#include "gst_encode.h"
#include "media_events.h"
#include "rack_fixture.h"
#include "riff_builder.h"

namespace {

namespace ps = platform::play_state;

std::string writeTone(const std::string& name, double seconds)
{
    std::vector<std::int16_t> samples(std::size_t(8000 * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(5000 * std::sin(2 * M_PI * 330 * double(i) / 8000));
    const std::string path = (testsupport::sandbox().base / name).string();
    testsupport::monoWave(8000, samples).write(path);
    return path;
}

TEST(PlaybackGstreamer, AWavesEndPlaysTheNextEntryAndTheLastEndStopsTheList)
{
    racktest::RackOnMachine rack;
    const auto player =
        platform::createGstreamerMediaPlayer(platform::MediaRole::Player, "fakesink sync=true");
    const auto probe = platform::createGstreamerMediaPlayer(platform::MediaRole::Probe, "");
    rack.app = std::make_unique<tumbel::CVorlaneApp>(rack.servicesWith(*player, *probe));
    rack.app->InitInstance();
    tumbel::CVorlaneView& view = rack.app->view();

    const std::string first = writeTone("first.wav", 0.3);
    const std::string second = writeTone("second.wav", 0.4);
    rack.scripted.files.manyAnswers.push_back(
        QStringList{QString::fromStdString(first), QString::fromStdString(second)});
    view.OnCommand(1014);
    ASSERT_EQ(view.playback().entries().size(), 2u);
    EXPECT_NEAR(view.playback().entries()[1].length, 0.4, 0.01);

    view.OnCommand(1002);
    EXPECT_EQ(player->fileName(), first);
    EXPECT_EQ(player->playState(), ps::kPlaying);
    ASSERT_TRUE(testsupport::dispatchUntil(*player, [&] { return view.playback().current() == 1; }));
    EXPECT_EQ(player->fileName(), second);
    ASSERT_TRUE(testsupport::dispatchUntil(*player, [&] { return view.playback().restartDue(); }));
    EXPECT_EQ(view.playback().current(), 0);
    EXPECT_NE(player->playState(), ps::kPlaying);
    rack.app.reset();
}

// An MP3 without a length header (constant bitrate, no Xing frame) is added with the length its
// parser estimates, and plays.
TEST(PlaybackGstreamer, AnMp3WithoutALengthHeaderIsAddedWithItsLengthAndPlays)
{
    const std::string mp3 = testsupport::gstConstantBitrateMp3(testsupport::sandbox().base / "plain.mp3", 2);
    if (mp3.empty())
        GTEST_SKIP() << "lamemp3enc not installed";
    racktest::RackOnMachine rack;
    const auto player =
        platform::createGstreamerMediaPlayer(platform::MediaRole::Player, "fakesink sync=false");
    const auto probe = platform::createGstreamerMediaPlayer(platform::MediaRole::Probe, "");
    rack.app = std::make_unique<tumbel::CVorlaneApp>(rack.servicesWith(*player, *probe));
    rack.app->InitInstance();
    tumbel::CVorlaneView& view = rack.app->view();

    rack.scripted.files.manyAnswers.push_back(QStringList{QString::fromStdString(mp3)});
    view.OnCommand(1014);
    ASSERT_EQ(view.playback().entries().size(), 1u);
    EXPECT_NEAR(view.playback().entries()[0].length, 2.0, 0.1);

    view.OnCommand(1002);
    EXPECT_EQ(player->fileName(), mp3);
    EXPECT_EQ(player->playState(), ps::kPlaying);
    ASSERT_TRUE(testsupport::dispatchUntil(*player, [&] { return view.playback().restartDue(); }));
    rack.app.reset();
}

} // namespace
