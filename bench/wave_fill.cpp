// CPU time the test-sound player spends per second of sound it streams: filling the six-channel
// buffers sample by sample from the file and writing them to the output.
//
// The sound (zelmora.wav, or the file given as the first argument) is played repeatedly into
// two outputs that take buffers as fast as they come, so the time measured is the player's and
// the output's work, not the sound's length:
//   - "immediate": a device that hands every buffer straight back from its own thread (the
//     player's fill plus the hand-over between threads);
//   - "alsa": the ALSA "null" PCM through the real wave output (fill + write through ALSA).
// The figures are CPU milliseconds per second of sound and the ratio CPU time / sound duration
// (how much of one core streaming takes while the sound plays).
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/riff.h"
#include "platform/waveout.h"
#include "wave_player.h"

namespace {

constexpr int kRounds = 40;

double processCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Returns each written buffer at once, from its own thread.
class ImmediateOutput final : public platform::WaveOutService {
    class Device final : public platform::WaveOut {
    public:
        explicit Device(platform::WaveOutCallback cb) : callback_(std::move(cb))
        {
            worker_ = std::thread([this] { run(); });
        }
        ~Device() override { close(); }
        platform::WaveOutError prepare(platform::WaveHeader& h) override
        {
            h.flags |= platform::kWaveHeaderPrepared;
            return platform::WaveOutError::Ok;
        }
        platform::WaveOutError unprepare(platform::WaveHeader& h) override
        {
            h.flags &= ~platform::kWaveHeaderPrepared;
            return platform::WaveOutError::Ok;
        }
        platform::WaveOutError write(platform::WaveHeader& h) override
        {
            h.flags = (h.flags & ~platform::kWaveHeaderDone) | platform::kWaveHeaderInQueue;
            std::lock_guard lock(mutex_);
            queue_.push_back(&h);
            wake_.notify_all();
            return platform::WaveOutError::Ok;
        }
        platform::WaveOutError pause() override { return set(true); }
        platform::WaveOutError restart() override { return set(false); }
        platform::WaveOutError reset() override
        {
            std::unique_lock lock(mutex_);
            resetting_ = true;
            wake_.notify_all();
            wake_.wait(lock, [&] { return !resetting_; });
            return platform::WaveOutError::Ok;
        }
        platform::WaveOutError close() override
        {
            {
                std::lock_guard lock(mutex_);
                quit_ = true;
                wake_.notify_all();
            }
            if (worker_.joinable())
                worker_.join();
            return platform::WaveOutError::Ok;
        }

    private:
        platform::WaveOutError set(bool paused)
        {
            std::lock_guard lock(mutex_);
            paused_ = paused;
            wake_.notify_all();
            return platform::WaveOutError::Ok;
        }
        void giveBack(platform::WaveHeader* h)
        {
            h->flags = (h->flags & ~platform::kWaveHeaderInQueue) | platform::kWaveHeaderDone;
            callback_(platform::WaveOutMessage::Done, h);
        }
        void run()
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                wake_.wait(lock, [&] { return quit_ || resetting_ || (!paused_ && !queue_.empty()); });
                if (resetting_ || quit_) {
                    std::deque<platform::WaveHeader*> back;
                    back.swap(queue_);
                    lock.unlock();
                    for (auto* h : back)
                        giveBack(h);
                    lock.lock();
                    resetting_ = false;
                    wake_.notify_all();
                    if (quit_)
                        return;
                    continue;
                }
                auto* h = queue_.front();
                queue_.pop_front();
                lock.unlock();
                giveBack(h);
                lock.lock();
            }
        }
        platform::WaveOutCallback callback_;
        std::thread worker_;
        std::mutex mutex_;
        std::condition_variable wake_;
        std::deque<platform::WaveHeader*> queue_;
        bool paused_ = false, resetting_ = false, quit_ = false;
    };

public:
    Opened open(const platform::WaveFormatExtensible&, platform::WaveOutCallback callback) override
    {
        return {platform::WaveOutError::Ok, std::make_unique<Device>(std::move(callback))};
    }
};

struct Done {
    std::mutex mutex;
    std::condition_variable posted;
    int count = 0;
};

// CPU seconds for kRounds plays of the sound; negative when the output cannot play it.
double streamCpuSeconds(platform::WaveOutService& output, const std::filesystem::path& sound)
{
    Done done;
    CWavePlayer player(output);
    const auto notify = [&done](CWavePlayer*) {
        std::lock_guard lock(done.mutex);
        ++done.count;
        done.posted.notify_all();
    };
    const double start = processCpuSeconds();
    for (int round = 0; round < kRounds; ++round) {
        if (!player.Open(notify, sound.string()) || player.Play(0x01, 6) != kWavePlayOk)
            return -1;
        std::unique_lock lock(done.mutex);
        if (!done.posted.wait_for(lock, std::chrono::seconds(60), [&] { return done.count > round; }))
            return -1;
        lock.unlock();
        player.Pause();
        player.Stop();
    }
    return processCpuSeconds() - start;
}

double soundSeconds(const std::filesystem::path& sound)
{
    auto file = platform::riff::File::open(sound);
    platform::riff::ChunkInfo riff, fmt, data, wanted;
    wanted.formType = platform::riff::fourcc("WAVE");
    if (!file || !file->descend(riff, wanted, platform::riff::Find::Riff))
        return 0;
    wanted.id = platform::riff::fourcc("fmt ");
    if (!file->descend(fmt, wanted, platform::riff::Find::Chunk, &riff) || !file->ascend(fmt))
        return 0;
    wanted.id = platform::riff::fourcc("data");
    if (!file->descend(data, wanted, platform::riff::Find::Chunk, &riff) ||
        !file->seek(std::int64_t(fmt.dataOffset)))
        return 0;
    std::array<std::byte, platform::WaveFormatExtensible::kBytes> raw{};
    file->read(std::span(raw).first(std::min<std::size_t>(fmt.size, raw.size())));
    const auto format = platform::WaveFormatExtensible::fromBytes(raw);
    return format.samplesPerSec ? double(data.size / 2) / format.samplesPerSec : 0;
}

void report(const char* name, double cpu, double soundTotal)
{
    std::printf("%-5s %d plays of %.3f s of sound: %.3f s CPU\n", name, kRounds, soundTotal / kRounds, cpu);
    std::printf("figure wave-fill-%s-cpu-per-sound-second %.3f ms/s\n", name, cpu / soundTotal * 1000);
    std::printf("figure wave-fill-%s-ratio %.5f\n", name, cpu / soundTotal);
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path sound =
        argc > 1 ? argv[1] : std::filesystem::path(OSTREL_LIB_DIR) / "zelmora.wav";
    const double seconds = soundSeconds(sound);
    if (seconds <= 0) {
        std::fprintf(stderr, "bench-wave-fill: cannot read %s\n", sound.c_str());
        return 1;
    }
    const double total = seconds * kRounds;

    ImmediateOutput immediate;
    streamCpuSeconds(immediate, sound); // warm-up: first touches of the file and the allocator
    const double fill = streamCpuSeconds(immediate, sound);
    if (fill < 0) {
        std::fprintf(stderr, "bench-wave-fill: the sound did not play\n");
        return 1;
    }
    report("immediate", fill, total);

    auto alsa = platform::makeAlsaWaveOutService("null");
    const double throughAlsa = streamCpuSeconds(*alsa, sound);
    if (throughAlsa < 0)
        std::printf("alsa: the ALSA null device cannot be opened here; no figure\n");
    else
        report("alsa", throughAlsa, total);
    return 0;
}
