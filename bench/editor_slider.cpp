// Writes per second through the Properties Editor's live slider path: the thumb of "Room" dragged
// over all 30,000 steps while the simulated driver runs in-process, each step a property write
// plus the record read that refreshes the value column. Afterwards the driver's request log must
// hold every step's write in drag order. The reference is the same number of bare property writes
// through the driver control library, measured in the same run.

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "drvctl/driver_link.h"
#include "drvctl/property_sets.h"
#include "listener_property_table.h"
#include "prop_edit_dlg.h"
#include "sim/driver_server.h"
#include "sim/machine.h"
#include "ui/dialog_builder.h"
#include "ui/track_bar.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRoomRow = 2;
constexpr int kBareWrites = 5000;

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Every Set request of the log is the next step's value, in order.
bool writesInOrder(const std::vector<sim::LoggedRequest>& log, int steps)
{
    const auto& row = zelmora::ListenerPropertyTable[kRoomRow];
    int position = 0;
    for (const sim::LoggedRequest& r : log) {
        if (r.direction != sim::Direction::Set)
            continue;
        if (position > steps || r.id != row.propertyId || r.value.size() != 4)
            return false;
        const zelmora::PropertyBytes expected = zelmora::positionToValue(row, position);
        if (std::memcmp(r.value.data(), expected.data(), 4) != 0)
            return false;
        ++position;
    }
    return position == steps + 1;
}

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
    fs::create_directories(base / "run");
    fs::permissions(base / "run", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("OSTREL_ROOT", (base / "root").c_str(), 1);
    ::setenv("OSTREL_RUNTIME_DIR", (base / "run").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    sim::LoadError error;
    auto machine = sim::loadMachine(fs::path(OSTREL_SOURCE_DIR) / "sim" / "machines" / "default.json", error);
    if (!machine) {
        std::fprintf(stderr, "machine: %s\n", error.message().c_str());
        return 1;
    }
    sim::DriverServer server(*machine, base / "run");
    if (!server.start()) {
        std::fprintf(stderr, "driver: %s\n", server.error().c_str());
        return 1;
    }
    auto devices = platform::makeRuntimeDirDevices(base / "run");
    drvctl::DriverLink link(*devices, drvctl::appletFlavour());
    if (!link.InitAudioDevice() || !link.CheckDevicePath()) {
        std::fprintf(stderr, "the simulated driver was not found\n");
        return 1;
    }

    constexpr int steps = zelmora::kSliderSteps;
    double dragSeconds = 0;
    bool ordered = false;
    zelmora::CPropEditDlg editor(link);
    QTimer::singleShot(0, [&] {
        QDialog& dialog = *editor.window();
        auto* list = ui::control<QTreeWidget>(dialog, 1005);
        auto* slider = ui::control<ui::TrackBar>(dialog, 1002);
        list->setCurrentItem(list->topLevelItem(kRoomRow));
        slider->setValue(steps); // so that the drag's first step, 0, is a move
        server.clearRequestLog();
        const auto start = Clock::now();
        slider->setSliderDown(true);
        for (int p = 0; p <= steps; ++p)
            slider->setSliderPosition(p);
        dragSeconds = seconds(start, Clock::now());
        ordered = writesInOrder(server.requestLog(), steps);
        dialog.reject();
    });
    editor.DoModal();

    // The same number of bare writes of one property, for reference.
    const auto& row = zelmora::ListenerPropertyTable[kRoomRow];
    const auto bareStart = Clock::now();
    for (int i = 0; i < kBareWrites; ++i)
        link.SetListenerProperty(row.propertyId, zelmora::positionToValue(row, i));
    const double bareRate = kBareWrites / seconds(bareStart, Clock::now());

    server.stop();
    std::error_code ignored;
    fs::remove_all(base, ignored);

    const double rate = (steps + 1) / dragSeconds;
    std::printf("drag of %d steps: %.3f s, writes %s\n", steps + 1, dragSeconds,
                ordered ? "all present and in order" : "MISSING OR OUT OF ORDER");
    std::printf("bare property writes: %.0f/s\n", bareRate);
    std::printf("figure editor-slider-writes %.0f writes/s\n", rate);
    std::printf("figure editor-slider-writes-ratio %.2f ratio\n", rate / bareRate);
    return ordered ? 0 : 1;
}
