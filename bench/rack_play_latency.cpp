// bench-rack-play-latency: how long the rack player takes from the Play command to sound, with
// the real GStreamer player. The panel runs in-process on Qt's offscreen platform without a
// driver, as a user's would without the card; the file joins the list through the Add dialog
// (scripted), so Play opens it the way it does for the user.
//
// "Sound" here is the first moment the player reports a position past 0 while playing. The audio
// sink is a fakesink that keeps to the pipeline clock (sync=true), so the position only moves
// once the first buffer has been presented at its time: the figure is command-to-first-buffer on
// a clocked sink, without a sound card's own output latency. Each run is polled on the player's
// event descriptor, so no run waits for a fixed time.
//
// The headline is the first Play of a file, as a user meets it: each such run starts a new panel
// with new players on a wave file none of them has opened, so opening the file and building the
// pipeline count. Then, on the last panel, warm restarts: the player stopped and rewound, Play
// again. Both figures are medians over their runs.
//
//   bench-rack-play-latency [--runs N]

#include <poll.h>
#include <time.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media.h"
#include "rack_panel_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPlayCommand = 1002;
constexpr int kAddCommand = 1014;
constexpr double kTimeoutMs = 10'000;

double nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void put(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Five seconds of a 16-bit mono tone at 22,050 Hz: long enough that no run reaches its end.
void writeTone(const fs::path& path)
{
    constexpr std::uint32_t rate = 22050;
    constexpr std::uint32_t samples = rate * 5;
    std::ofstream out(path, std::ios::binary);
    out << "RIFF";
    put(out, 36 + samples * 2, 4);
    out << "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, rate, 4);
    put(out, rate * 2, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out << "data";
    put(out, samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i)
        put(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.094))), 2);
}

// Dispatches the player's events until `done` holds; false on timeout.
template <class Done> bool waitFor(platform::MediaPlayer& player, Done done)
{
    const double start = nowMs();
    while (!done()) {
        if (nowMs() - start > kTimeoutMs)
            return false;
        pollfd fd{player.eventDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, 1);
        player.dispatchEvents();
        QCoreApplication::processEvents();
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench-rack-play-latency [--runs N]\n");
            return 2;
        }
    }
    const fs::path base = bench::makeScratch("bench-rack-play-latency", {"root", "run", "xdg"});
    if (base.empty())
        return 1;
    bench::useScratch(base);
    QApplication app(argc, argv);

    const fs::path tone = base / "tone.wav";
    writeTone(tone);

    std::vector<double> firstPlays, restarts;
    bool valid = true;
    for (int run = 0; run < runs && valid; ++run) {
        // A file of its own, and no list remembered from the panel before.
        const fs::path file = base / ("tone-" + std::to_string(run) + ".wav");
        std::error_code error;
        fs::copy_file(tone, file, error);
        fs::remove(base / "root" / "tumbel-list.pla", error);
        const auto player =
            platform::createGstreamerMediaPlayer(platform::MediaRole::Player, "fakesink sync=true");
        const auto probe = platform::createGstreamerMediaPlayer(platform::MediaRole::Probe, "");
        auto devices = platform::makeRuntimeDirDevices(base / "run");
        auto mixers = platform::makeRuntimeDirMixers(base / "run");
        platform::VirtualClock clock;
        bench::RackPanel rack(*devices, *mixers, *player, *probe, clock, base / "no-cd");
        tumbel::CVorlaneView& view = rack.view();
        rack.scripted().files.manyAnswers.push_back(QStringList{QString::fromStdString(file.string())});
        view.OnCommand(kAddCommand);
        if (view.playback().entries().size() != 1) {
            std::fprintf(stderr, "bench-rack-play-latency: the tone did not join the list\n");
            return 1;
        }
        const auto playToSound = [&] {
            const double start = nowMs();
            view.OnCommand(kPlayCommand);
            valid = valid && waitFor(*player, [&] {
                        return player->playState() == platform::play_state::kPlaying &&
                               player->currentPosition() > 0;
                    });
            const double took = nowMs() - start;
            player->stop();
            player->setCurrentPosition(0);
            // The next run starts from a stopped player back at 0, so a stale position cannot count.
            valid = valid && waitFor(*player, [&] {
                        return player->playState() != platform::play_state::kPlaying &&
                               player->currentPosition() == 0;
                    });
            return took;
        };
        firstPlays.push_back(playToSound());
        if (run == runs - 1)
            for (int restart = 0; restart < runs && valid; ++restart)
                restarts.push_back(playToSound());
        rack.close();
    }
    std::error_code ignored;
    fs::remove_all(base, ignored);
    if (!valid) {
        std::fprintf(stderr, "bench-rack-play-latency: playback did not start or stop in time\n");
        return 1;
    }
    const auto report = [](const char* what, std::vector<double>& runs) {
        std::sort(runs.begin(), runs.end());
        std::printf("%s, %zu runs: min %.1f ms, median %.1f ms, max %.1f ms\n", what, runs.size(),
                    runs.front(), runs[runs.size() / 2], runs.back());
        return runs[runs.size() / 2];
    };
    const double first = report("first Play of a file (opens it)", firstPlays);
    const double warm = report("Play again after Stop", restarts);
    std::printf("figure play-latency-first %.1f ms\n", first);
    std::printf("figure play-latency-restart %.1f ms\n", warm);
    return 0;
}
