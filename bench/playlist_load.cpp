// bench-playlist-load: loading a playlist file of 1,000 wave files, each length probed the way
// the rack's Load command does (read the file's paths, then the silent probe player per path),
// against gst-discoverer-1.0 learning the same files' durations in the same run.
//
//   figure playlist-load-1000-wav <ms> ms
//   figure gst-discoverer-1000-wav <ms> ms
//   figure playlist-load-ratio <ratio> x      (ours ÷ the discoverer's; lower is better)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media.h"
#include "playlist_file.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 1000;

void put32(std::ofstream& out, std::uint32_t v)
{
    out.write(reinterpret_cast<const char*>(&v), 4);
}
void put16(std::ofstream& out, std::uint16_t v)
{
    out.write(reinterpret_cast<const char*>(&v), 2);
}

// A mono 16-bit wave of `samples` silent samples at 8 kHz.
void writeWave(const fs::path& file, std::uint32_t samples)
{
    std::ofstream out(file, std::ios::binary);
    const std::uint32_t data = samples * 2;
    out.write("RIFF", 4);
    put32(out, 36 + data);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, 8000);
    put32(out, 16000);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, data);
    const std::vector<char> zeros(data, 0);
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / ("bench-playlist-load-" + std::to_string(::getpid()));
    fs::create_directories(dir / "waves");
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        const fs::path file = dir / "waves" / ("tone" + std::to_string(i) + ".wav");
        writeWave(file, 800 + static_cast<std::uint32_t>(i));
        paths.push_back(file.string());
    }
    const fs::path list = dir / "thousand.pla";
    if (tumbel::pla::writeFile(list, paths)) {
        std::fprintf(stderr, "cannot write %s\n", list.c_str());
        return 1;
    }

    const auto probe = platform::createGstreamerMediaPlayer(platform::MediaRole::Probe, "");
    probe->setAutoStart(false);
    const Clock::time_point start = Clock::now();
    std::vector<std::string> read;
    if (tumbel::pla::readFile(list, read))
        return 1;
    double total = 0;
    int listed = 0;
    for (const std::string& path : read) {
        probe->setFileName(path);
        const double length = probe->duration();
        probe->setFileName(std::string());
        if (length != 0) {
            total += length;
            ++listed;
        }
    }
    const double ours = millisecondsSince(start);
    if (listed != kFiles) {
        std::fprintf(stderr, "only %d of %d entries probed\n", listed, kFiles);
        return 1;
    }

    const std::string command = "gst-discoverer-1.0 '" + (dir / "waves").string() + "' > /dev/null 2>&1";
    const Clock::time_point referenceStart = Clock::now();
    const int status = std::system(command.c_str());
    const double reference = millisecondsSince(referenceStart);
    fs::remove_all(dir);
    if (status != 0) {
        std::fprintf(stderr, "gst-discoverer-1.0 failed (%d)\n", status);
        return 1;
    }
    std::printf("probed %d entries, %.1f s in all\n", listed, total);
    std::printf("figure playlist-load-1000-wav %.1f ms\n", ours);
    std::printf("figure gst-discoverer-1000-wav %.1f ms\n", reference);
    std::printf("figure playlist-load-ratio %.3f x\n", ours / reference);
    return 0;
}
