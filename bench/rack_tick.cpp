// bench-rack-tick: what one 300 ms tick of the rack player's panel costs the UI thread, on Qt's
// offscreen platform, in the worst steady case: a list of 10,000 entries scrolled to a different
// top every tick, and every value the panel shows changed before each tick (volume, mute, repeat
// mode, key shift, voice cancellation, environment, current, selected and top entry, position
// and length of the media player). A tick is OnTick() followed by the event processing that
// repaints the rectangles it drew, so the paint counts too.
//
// Measured on the thread's own CPU clock, so the time other programs take on a loaded machine
// does not count; the median over many ticks is the figure. Two roads:
//  - driver: the simulated driver in-process on the default machine. Every tick reads the EAX
//    switch from it; the request's client side is in the figure, the driver thread answering it
//    is reported apart (process CPU), as is the request on its own.
//  - no driver: no device found, the panel shows the mixer road.
// Also reported: the driver road with the full list and values set once and left alone.
//
//   bench-rack-tick [--ticks N]

#include <time.h>

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fake_media_player.h"
#include "platform/devices.h"
#include "platform/mixer.h"
#include "platform/virtual_clock.h"
#include "rack_panel_fixture.h"
#include "sim/driver_server.h"
#include "sim/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr double kTickPeriodUs = 300'000;
constexpr int kEntries = 10'000;
constexpr int kWarmUpTicks = 300;
constexpr int kEaxReads = 1000;
// List tops visited in turn: start, near start, middle, and the last pages (fewer rows there).
constexpr int kTops[] = {0, 1, 4, 137, 2500, 5000, 7777, 9994, 9995, 9998, 9999};
constexpr int kVisibleRows = 5;

double nowUs(clockid_t clock)
{
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Spread {
    double median = 0;
    double p90 = 0;
    double p99 = 0;
};

Spread spreadOf(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) {
        return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
    };
    return {at(0.5), at(0.9), at(0.99)};
}

// Counts the paints the view receives, to show that each tick's repaint ran inside the timing.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

std::vector<tumbel::PlaylistEntry> bigList()
{
    std::vector<tumbel::PlaylistEntry> list;
    list.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        char path[160];
        std::snprintf(path, sizeof path,
                      "/home/user/Music/Artist %04d/Album %02d/%02d - A rather long song title %d.mp3",
                      i / 12, i % 7, i % 12 + 1, i);
        list.push_back({path, 95.0 + (i * 37) % 600});
    }
    return list;
}

struct RoadResult {
    int ticks = 0;
    int paints = 0;
    Spread tick;    // thread CPU of OnTick + repaint
    Spread draw;    // thread CPU of OnTick alone
    Spread repaint; // thread CPU of the event processing after it
    Spread process; // process CPU of the whole tick (adds the in-process driver's thread)
    bool driver = false;
};

// Changes everything the panel shows, differently each tick. Runs outside the timing; on the
// driver road it also moves the driver's environment and switch, which the tick reads back.
void changeEverything(tumbel::CVorlaneView& view, racktest::FakeMediaPlayer& player, int i)
{
    tumbel::RackState& s = view.state();
    tumbel::Playback& p = view.playback();
    const int top = kTops[static_cast<std::size_t>(i) % std::size(kTops)];
    const int rows = std::min(kVisibleRows, kEntries - top);
    p.scrollTo(top);
    p.cue(top + i % rows);
    p.select(top + (i + 2) % rows);
    p.setRepeatMode(i % 4);
    s.m_nKeyShift = i % 9 - 4;
    s.m_bVoiceCancel = i % 2 == 1;
    player.level = -((i * 211) % 3001);
    player.muted = (i / 2) % 2 == 1;
    const tumbel::PlaylistEntry& current = p.entries()[static_cast<std::size_t>(p.current())];
    player.length = current.length;
    player.position = std::fmod(i * 7.3, current.length);
    if (s.m_bDriver) {
        s.m_nEnvironment = i % 26;
        view.driver().SetEnvironment(static_cast<std::uint32_t>(i % 26));
        view.driver().SetEaxEnable(i % 5 != 0 ? 1 : 0);
    } else {
        s.m_nEnvironment = i % 5 - 1; // -1 none, 0..3 the mixer modes
    }
}

// With `changing` false the values are set once and stay: the same full panel tick after tick,
// which shows what a tick redraws when nothing moved.
RoadResult runRoad(platform::Devices& devices, platform::Mixers& mixers, int ticks, bool changing,
                   const std::function<void(tumbel::CVorlaneView&)>& extra)
{
    racktest::FakeMediaPlayer player;
    racktest::FakeMediaPlayer probe;
    platform::VirtualClock clock;
    // No simulated driver answers here: the bench runs without a CD drive.
    bench::RackPanel panel(devices, mixers, player, probe, clock,
                           fs::temp_directory_path() / "bench-rack-tick-no-driver");
    tumbel::CVorlaneView& view = panel.view();
    for (tumbel::PlaylistEntry& e : bigList())
        view.playback().append(std::move(e));
    QCoreApplication::processEvents();

    PaintCounter counter;
    view.installEventFilter(&counter);
    RoadResult result;
    result.driver = view.state().m_bDriver;
    std::vector<double> tick, draw, repaint, process;
    for (int i = 0; i < kWarmUpTicks + ticks; ++i) {
        if (changing || i == 0)
            changeEverything(view, player, i);
        // Nothing left over from outside the tick. The panel's own 300 ms timer keeps running; a
        // tick it fires inside a timed step lands in the upper percentiles, not in the median.
        QCoreApplication::processEvents();
        const int paintsBefore = counter.paints;
        const double p0 = nowUs(CLOCK_PROCESS_CPUTIME_ID);
        const double t0 = nowUs(CLOCK_THREAD_CPUTIME_ID);
        view.OnTick();
        const double t1 = nowUs(CLOCK_THREAD_CPUTIME_ID);
        QCoreApplication::processEvents();
        const double t2 = nowUs(CLOCK_THREAD_CPUTIME_ID);
        const double p2 = nowUs(CLOCK_PROCESS_CPUTIME_ID);
        if (i < kWarmUpTicks)
            continue;
        result.paints += counter.paints > paintsBefore;
        tick.push_back(t2 - t0);
        draw.push_back(t1 - t0);
        repaint.push_back(t2 - t1);
        process.push_back(p2 - p0);
    }
    result.ticks = ticks;
    result.tick = spreadOf(tick);
    result.draw = spreadOf(draw);
    result.repaint = spreadOf(repaint);
    result.process = spreadOf(process);
    if (extra)
        extra(view);
    panel.close();
    return result;
}

void printRoad(const char* name, const RoadResult& r)
{
    std::printf("%s road (driver found: %s): %d ticks, %d repainted inside the timing\n", name,
                r.driver ? "yes" : "no", r.ticks, r.paints);
    std::printf("  tick thread CPU    median %7.1f us  p90 %7.1f  p99 %7.1f\n", r.tick.median, r.tick.p90,
                r.tick.p99);
    std::printf("    OnTick (draw)    median %7.1f us  p90 %7.1f  p99 %7.1f\n", r.draw.median, r.draw.p90,
                r.draw.p99);
    std::printf("    repaint          median %7.1f us  p90 %7.1f  p99 %7.1f\n", r.repaint.median,
                r.repaint.p90, r.repaint.p99);
    std::printf("  tick process CPU   median %7.1f us  (all threads, the in-process driver included)\n",
                r.process.median);
}

} // namespace

int main(int argc, char** argv)
{
    int ticks = 2000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ticks") == 0 && i + 1 < argc) {
            ticks = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench-rack-tick [--ticks N]\n");
            return 2;
        }
    }

    const fs::path base = bench::makeScratch("bench-rack-tick", {"root", "run", "empty", "xdg"});
    if (base.empty())
        return 1;
    bench::useScratch(base);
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

    // The EAX switch read on its own, as each driver-road tick makes it.
    Spread eaxThread, eaxProcess, eaxWall;
    const auto eaxAlone = [&](tumbel::CVorlaneView& view) {
        std::vector<double> thread, process, wall;
        for (int i = 0; i < kEaxReads; ++i) {
            const double w0 = nowUs(CLOCK_MONOTONIC);
            const double p0 = nowUs(CLOCK_PROCESS_CPUTIME_ID);
            const double t0 = nowUs(CLOCK_THREAD_CPUTIME_ID);
            view.driver().GetEaxEnable();
            thread.push_back(nowUs(CLOCK_THREAD_CPUTIME_ID) - t0);
            process.push_back(nowUs(CLOCK_PROCESS_CPUTIME_ID) - p0);
            wall.push_back(nowUs(CLOCK_MONOTONIC) - w0);
        }
        eaxThread = spreadOf(thread);
        eaxProcess = spreadOf(process);
        eaxWall = spreadOf(wall);
    };

    auto driverDevices = platform::makeRuntimeDirDevices(base / "run");
    auto driverMixers = platform::makeRuntimeDirMixers(base / "run");
    const RoadResult driver = runRoad(*driverDevices, *driverMixers, ticks, true, eaxAlone);
    const RoadResult still = runRoad(*driverDevices, *driverMixers, ticks, false, nullptr);
    server.stop();
    auto noDevices = platform::makeRuntimeDirDevices(base / "empty");
    auto noMixers = platform::makeRuntimeDirMixers(base / "empty");
    const RoadResult none = runRoad(*noDevices, *noMixers, ticks, true, nullptr);

    std::error_code ignored;
    fs::remove_all(base, ignored);

    printRoad("driver", driver);
    std::printf("  GetEaxEnable alone (%d reads): thread CPU median %.1f us, process CPU median %.1f us, "
                "wall median %.1f us\n",
                kEaxReads, eaxThread.median, eaxProcess.median, eaxWall.median);
    printRoad("no-driver", none);
    printRoad("driver, nothing changing", still);

    const bool valid = driver.driver && still.driver && !none.driver && driver.paints == driver.ticks &&
                       none.paints == none.ticks;
    if (!valid)
        std::fprintf(stderr,
                     "bench-rack-tick: a road did not run as intended (driver found / repaints above)\n");
    std::printf("figure tick-cpu %.1f us\n", driver.tick.median);
    std::printf("figure tick-cpu-ratio %.4f ratio\n", driver.tick.median / kTickPeriodUs);
    std::printf("figure tick-cpu-no-driver %.1f us\n", none.tick.median);
    std::printf("figure tick-cpu-no-driver-ratio %.4f ratio\n", none.tick.median / kTickPeriodUs);
    return valid ? 0 : 1;
}
