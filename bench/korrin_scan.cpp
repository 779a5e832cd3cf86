// korrin's removal scan over 10,000 INF files of about 20 KiB, a few of them the driver's,
// against `grep -l` looking for the maker keyword in the same files in the same run. Each round
// restores the deleted driver files, times grep, then times the scan; the medians are reported.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scanner.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 10000;
constexpr int kOtherFiles = 1000; // in INF/OTHER
constexpr int kDriverFiles = 10;  // one in every thousand
constexpr std::size_t kFileBytes = 20 * 1024;
constexpr int kRounds = 3;

class NoProgress final : public korrin::ProgressSink {
public:
    void setProgress(int) override {}
};

std::string infText(int n, bool driver)
{
    std::string text = "; INF " + std::to_string(n) + "\r\n[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=MEDIA\r\n";
    text += driver ? "Provider=\"Ostrel Labs, Inc.\"\r\n" : "Provider=\"Generic Audio Works\"\r\n";
    int line = 0;
    while (text.size() < kFileBytes) {
        if (line % 50 == 7)
            text += "%Desc%=Install,PCI\\VEN_" + std::string(driver ? "8086&DEV_2415" : "1274&DEV_1371") +
                    "&SUBSYS_0000000" + std::to_string(line % 10) + "\r\n";
        else
            text += "HKR,Drivers\\wave\\Unit" + std::to_string(line) +
                    ",Description,,\"Wave output device for the audio codec, unit " + std::to_string(line) +
                    "\"\r\n";
        ++line;
    }
    return text;
}

fs::path fileFor(const fs::path& root, int n)
{
    const fs::path folder = n < kFiles - kOtherFiles ? root / "INF" : root / "INF" / "OTHER";
    return folder / ("OEM" + std::to_string(n) + ".INF");
}

bool isDriver(int n)
{
    return n % (kFiles / kDriverFiles) == 500;
}

void writeFiles(const fs::path& root, bool driversOnly)
{
    for (int n = 0; n < kFiles; ++n) {
        if (driversOnly && !isDriver(n))
            continue;
        std::ofstream(fileFor(root, n), std::ios::binary) << infText(n, isDriver(n));
    }
}

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    std::string pattern = (fs::temp_directory_path() / "bench-korrin-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;
    fs::create_directories(root / "INF" / "OTHER");
    writeFiles(root, false);

    const std::string grep = "grep -r -l -i -F OSTREL '" + (root / "INF").string() + "' > /dev/null";
    if (std::system(grep.c_str()) != 0) // also brings the files into the page cache
        std::fprintf(stderr, "grep found nothing\n");

    std::vector<double> grepTimes, scanTimes;
    for (int round = 0; round < kRounds; ++round) {
        writeFiles(root, true);
        auto start = Clock::now();
        std::system(grep.c_str());
        grepTimes.push_back(millisSince(start));

        NoProgress progress;
        start = Clock::now();
        korrin::removeDriverInfs(root, progress);
        scanTimes.push_back(millisSince(start));
    }
    int left = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        left += entry.is_regular_file();
    fs::remove_all(root);

    const double scan = median(scanTimes), reference = median(grepTimes);
    std::printf("files %d (%zu KiB each), driver files %d, left after the scan %d\n", kFiles, kFileBytes / 1024,
                kDriverFiles, left);
    std::printf("grep -l: %.1f ms, korrin scan: %.1f ms\n", reference, scan);
    std::printf("figure korrin-scan %.1f ms\n", scan);
    std::printf("figure korrin-scan-ratio %.2f ratio\n", scan / reference);
    return left == kFiles - kDriverFiles ? 0 : 1;
}
