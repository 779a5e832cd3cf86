// Writes per second through the Properties Editor's live slider path: the thumb of "Room" dragged
// over all 30,000 steps against nubrexd running as a process of its own, as the control panel
// meets it; each step is a property write plus the record read that refreshes the value column.
// Afterwards the driver's request log must hold every step's write in drag order.
//
// The reference is the same two round trips made bare through the driver control library (a
// write of another integer property, then the record read), so a ratio of 1 means the editor adds
// nothing to them. On a shared machine the two drift apart over seconds, so the drag is cut into
// rounds, each next to a round of the reference of the same size (in turn before and after it):
// each ratio compares neighbours in time. The figure is their median; their spread is shown.

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "daemon_process.h"
#include "drvctl/driver_link.h"
#include "drvctl/property_sets.h"
#include "listener_property_table.h"
#include "platform/devices.h"
#include "prop_edit_dlg.h"
#include "ui/dialog_builder.h"
#include "ui/track_bar.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRoomRow = 2;
constexpr int kReferenceRow = 3; // Room HF: an integer property like Room, not logged as Room
constexpr int kRounds = 30;

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string hex(const zelmora::PropertyBytes& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 0xF]);
    }
    return text;
}

// The Room writes of the daemon's request log (one JSON object a line) are the drag's steps, each
// the next position's value, in order. Other requests (the reads, the reference's writes) pass.
bool writesInOrder(const fs::path& logFile, int steps)
{
    const auto& row = zelmora::ListenerPropertyTable[kRoomRow];
    std::ifstream log(logFile);
    int position = 0;
    for (std::string line; std::getline(log, line);) {
        const auto request = nlohmann::json::parse(line, nullptr, false);
        if (request.is_discarded())
            return false;
        if (request.value("dir", "") != "set" || request.value("id", 0u) != row.propertyId)
            continue;
        if (position > steps || request.value("value", "") != hex(zelmora::positionToValue(row, position)))
            return false;
        ++position;
    }
    return position == steps + 1;
}

struct Round {
    double dragRate = 0;      // steps per second through the editor
    double referenceRate = 0; // bare write-and-read pairs per second
};

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = (fs::temp_directory_path() / "bench-editor-slider-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path base(pattern);
    fs::create_directories(base / "root");
    // Qt wants a private runtime folder of its own; without one it warns.
    fs::create_directories(base / "xdg");
    fs::permissions(base / "xdg", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path requestLog = base / "requests.jsonl";

    // The daemon first, while this program has a single thread.
    bench::DaemonProcess daemon;
    if (!daemon.start(fs::path(OSTREL_SOURCE_DIR) / "sim" / "machines" / "default.json", base,
                      {"--request-log", requestLog.string()})) {
        std::error_code ignored;
        fs::remove_all(base, ignored);
        return 1;
    }
    ::setenv("OSTREL_ROOT", (base / "root").c_str(), 1);
    ::setenv("OSTREL_RUNTIME_DIR", daemon.runtimeDir().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (base / "xdg").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    auto devices = platform::makeRuntimeDirDevices(daemon.runtimeDir());
    drvctl::DriverLink link(*devices, drvctl::appletFlavour());
    if (!link.InitAudioDevice() || !link.CheckDevicePath()) {
        std::fprintf(stderr, "the driver was not found\n");
        return 1;
    }

    constexpr int steps = zelmora::kSliderSteps;
    const auto& reference = zelmora::ListenerPropertyTable[kReferenceRow];
    std::vector<Round> rounds;
    double dragSeconds = 0;
    zelmora::CPropEditDlg editor(link);
    QTimer::singleShot(0, [&] {
        QDialog& dialog = *editor.window();
        auto* list = ui::control<QTreeWidget>(dialog, 1005);
        auto* slider = ui::control<ui::TrackBar>(dialog, 1002);
        list->setCurrentItem(list->topLevelItem(kRoomRow));
        slider->setValue(steps); // so that the drag's first step, 0, is a move
        slider->setSliderDown(true);
        int next = 0;
        for (int r = 0; r < kRounds; ++r) {
            const int end = (steps + 1) * (r + 1) / kRounds;
            const int count = end - next;
            const auto referenceRound = [&] {
                drvctl::EaxListenerProperties::Bytes record{};
                const auto start = Clock::now();
                for (int i = 0; i < count; ++i) {
                    link.SetListenerProperty(reference.propertyId, zelmora::positionToValue(reference, i));
                    link.GetListenerProperty(drvctl::DSPROPERTY_EAXLISTENER_ALLPARAMETERS, record);
                }
                return seconds(start, Clock::now());
            };
            const auto dragRound = [&] {
                const auto start = Clock::now();
                for (; next < end; ++next)
                    slider->setSliderPosition(next);
                return seconds(start, Clock::now());
            };
            // Which goes first alternates, so that neither always meets what the other left.
            double referenceSeconds = 0, roundSeconds = 0;
            if (r % 2 == 0) {
                referenceSeconds = referenceRound();
                roundSeconds = dragRound();
            } else {
                roundSeconds = dragRound();
                referenceSeconds = referenceRound();
            }
            dragSeconds += roundSeconds;
            rounds.push_back({count / roundSeconds, count / referenceSeconds});
        }
        dialog.reject();
    });
    editor.DoModal();

    // Stopped first, so that the log holds the last request too.
    daemon.stop();
    const bool ordered = writesInOrder(requestLog, steps);
    std::error_code ignored;
    fs::remove_all(base, ignored);

    std::vector<double> ratios, references;
    for (const Round& r : rounds) {
        ratios.push_back(r.dragRate / r.referenceRate);
        references.push_back(r.referenceRate);
    }
    std::printf("drag of %d steps in %d rounds: %.3f s, writes %s\n", steps + 1, kRounds, dragSeconds,
                ordered ? "all present and in order" : "MISSING OR OUT OF ORDER");
    std::printf("round  drag steps/s  reference pairs/s  ratio\n");
    for (std::size_t i = 0; i < rounds.size(); ++i)
        std::printf("%5zu  %12.0f  %17.0f  %5.2f\n", i + 1, rounds[i].dragRate, rounds[i].referenceRate,
                    ratios[i]);
    std::printf("figure editor-slider-writes %.0f writes/s\n", (steps + 1) / dragSeconds);
    std::printf("figure editor-slider-reference-pairs %.0f pairs/s\n", median(references));
    std::printf("figure editor-slider-writes-ratio %.2f ratio\n", median(ratios));
    std::printf("figure editor-slider-writes-ratio-min %.2f ratio\n",
                *std::min_element(ratios.begin(), ratios.end()));
    std::printf("figure editor-slider-writes-ratio-max %.2f ratio\n",
                *std::max_element(ratios.begin(), ratios.end()));
    return ordered ? 0 : 1;
}
