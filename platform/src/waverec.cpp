// The recording format's rules and the choice of recording backend.
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/virtual_clock.h"
#include "platform/waveout.h"
#include "platform/waverec.h"

namespace platform {
namespace {

constexpr auto kPollStep = std::chrono::milliseconds(10);

// A simulated recorder for a configuration that asks for it without handing in a clock (the
// programs run by hand without a sound card): its clock follows real time, moved on whenever the
// device is asked something.
class RealTimeSimRecorder final : public WaveRecorder {
public:
    RealTimeSimRecorder() : device_(makeSimulatedWaveRecorder(clock_)) {}

    WaveRecError open() override { return tick().open(); }
    WaveRecError setFormat(const WaveRecFormat& f) override { return tick().setFormat(f); }
    WaveRecFormat format() const override { return device_->format(); }
    WaveRecError seekToStart() override { return tick().seekToStart(); }
    WaveRecError seekToEnd() override { return tick().seekToEnd(); }
    WaveRecError record() override { return tick().record(); }
    WaveRecError play() override { return tick().play(); }
    WaveRecError stop() override { return tick().stop(); }
    WaveRecError save(const std::filesystem::path& file, std::error_code& why) override
    {
        return tick().save(file, why);
    }
    std::uint64_t positionMs() override { return tick().positionMs(); }
    std::uint64_t lengthMs() override { return tick().lengthMs(); }
    std::uint64_t recordedBytes() override { return tick().recordedBytes(); }
    WaveRecMode mode() override { return tick().mode(); }
    bool waitForPositionMs(std::uint64_t ms, std::chrono::milliseconds timeout) override
    {
        return pollUntil(timeout, [&] { return tick().waitForPositionMs(ms, {}); });
    }
    bool waitUntilStopped(std::chrono::milliseconds timeout) override
    {
        return pollUntil(timeout, [&] { return tick().waitUntilStopped({}); });
    }
    void close() override { tick().close(); }

private:
    // The simulated device cannot wait (its time only moves when asked), so real time is let
    // pass here in short steps.
    template <typename Done> bool pollUntil(std::chrono::milliseconds timeout, Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (done())
                return true;
            const WaveRecMode m = device_->mode();
            if ((m != WaveRecMode::Recording && m != WaveRecMode::Playing) ||
                std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(kPollStep);
        }
    }

    WaveRecorder& tick()
    {
        // Whole milliseconds only; the rest is carried to the next call.
        const auto step =
            std::chrono::duration_cast<VirtualClock::Duration>(std::chrono::steady_clock::now() - last_);
        last_ += step;
        clock_.advance(step);
        return *device_;
    }

    VirtualClock clock_; // declared first: the device uses it until its end
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    std::unique_ptr<WaveRecorder> device_;
};

} // namespace

WaveRecFormat WaveRecFormat::pcm(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels)
{
    WaveRecFormat f;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = std::uint16_t(bits * channels / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

bool WaveRecFormat::valid() const
{
    const bool bitsOk =
        bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
    return bitsOk && channels >= 1 && channels <= 8 && samplesPerSec >= 1000 && samplesPerSec <= 384000 &&
           blockAlign == bitsPerSample / 8 * channels &&
           std::uint64_t(avgBytesPerSec) == std::uint64_t(samplesPerSec) * blockAlign;
}

std::string alsaCaptureSetting()
{
    const char* value = std::getenv("OSTREL_ALSA_CAPTURE");
    return value && *value ? std::string(value) : std::string("default");
}

std::unique_ptr<WaveRecorder> defaultWaveRecorder(const VirtualClock* simClock)
{
    const char* backend = std::getenv("OSTREL_WAVEREC");
    if (backend && std::string_view(backend) == "sim") {
        if (simClock)
            return makeSimulatedWaveRecorder(*simClock);
        return std::make_unique<RealTimeSimRecorder>();
    }
    return makeAlsaWaveRecorder(alsaCaptureSetting(), alsaDeviceSetting());
}

} // namespace platform
