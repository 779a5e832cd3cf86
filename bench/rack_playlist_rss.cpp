// bench-rack-rss: the memory a playlist of 10,000 entries costs the rack player. The panel runs
// in-process on Qt's offscreen platform with the simulated media player (lengths are probed from
// small simulated media files), without a driver. The list arrives the user's way: Load playlist
// with a .pla file of 10,000 distinct paths, then a tick that paints it.
//
// Measured as the process's peak resident set (VmHWM) after the empty panel has been built and
// painted, and again after the list was loaded and painted: the growth is the list's cost, the
// ratio is the peak with the list against the peak of the empty panel, both in this run. All the
// files are written before the panel exists, so writing them does not count.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media.h"
#include "playlist_file.h"
#include "rack_panel_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 10'000;
constexpr int kLoadCommand = 1017;

// The process's peak resident set in kB, from /proc; 0 when it cannot be read.
long peakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Writes one small simulated media file per entry, in folders like a music collection's, and the
// playlist naming them all.
bool writeCollection(const fs::path& base, const fs::path& list)
{
    std::vector<std::string> paths;
    paths.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const fs::path folder =
            base / ("Artist " + std::to_string(i / 100)) / ("Album " + std::to_string(i % 7));
        fs::create_directories(folder);
        const fs::path file = folder / (std::to_string(i % 12 + 1) + " - A rather long song title " +
                                        std::to_string(i) + ".json");
        std::ofstream(file) << "{\"simulatedMedia\": {\"seconds\": " << 95 + (i * 37) % 600 << "}}";
        paths.push_back(file.string());
    }
    return !tumbel::pla::writeFile(list, paths);
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path base = bench::makeScratch("bench-rack-rss", {"root", "run", "xdg", "music"});
    if (base.empty())
        return 1;
    const fs::path list = base / "big.pla";
    if (!writeCollection(base / "music", list)) {
        std::fprintf(stderr, "bench-rack-rss: cannot write the playlist\n");
        return 1;
    }
    bench::useScratch(base);
    QApplication app(argc, argv);

    platform::VirtualClock clock;
    const auto player = platform::createSimMediaPlayer(clock);
    const auto probe = platform::createSimMediaPlayer(clock);
    auto devices = platform::makeRuntimeDirDevices(base / "run");
    auto mixers = platform::makeRuntimeDirMixers(base / "run");
    bench::RackPanel rack(*devices, *mixers, *player, *probe, clock, base / "no-cd");
    tumbel::CVorlaneView& view = rack.view();
    view.OnTick();
    QCoreApplication::processEvents();
    const long emptyKb = peakRssKb();

    rack.scripted().files.answers.push_back(QString::fromStdString(list.string()));
    view.OnCommand(kLoadCommand);
    view.OnTick();
    QCoreApplication::processEvents();
    const long loadedKb = peakRssKb();
    const std::size_t entries = view.playback().entries().size();

    rack.close();
    std::error_code ignored;
    fs::remove_all(base, ignored);
    if (entries != kEntries || emptyKb == 0) {
        std::fprintf(stderr, "bench-rack-rss: %zu of %d entries loaded, empty peak %ld kB\n", entries,
                     kEntries, emptyKb);
        return 1;
    }
    std::printf("peak RSS: empty panel %.1f MB, with %d entries %.1f MB\n", emptyKb / 1024.0, kEntries,
                loadedKb / 1024.0);
    std::printf("figure playlist-10k-rss %.2f MB\n", (loadedKb - emptyKb) / 1024.0);
    std::printf("figure playlist-10k-rss-ratio %.3f ratio\n", double(loadedKb) / double(emptyKb));
    return 0;
}
