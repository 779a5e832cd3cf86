// The recording format's rules and the choice of recording backend.
#include <cstdlib>
#include <string_view>

#include "platform/virtual_clock.h"
#include "platform/waveout.h"
#include "platform/waverec.h"

namespace platform {
namespace {

// A simulated recorder that brings its own clock (which nobody advances), for a configuration
// that asks for the simulated device without handing one in.
class OwnClockRecorder final : public WaveRecorder {
public:
    OwnClockRecorder() : device_(makeSimulatedWaveRecorder(clock_)) {}

    WaveRecError open() override { return device_->open(); }
    WaveRecError setFormat(const WaveRecFormat& f) override { return device_->setFormat(f); }
    WaveRecFormat format() const override { return device_->format(); }
    WaveRecError seekToStart() override { return device_->seekToStart(); }
    WaveRecError seekToEnd() override { return device_->seekToEnd(); }
    WaveRecError record() override { return device_->record(); }
    WaveRecError play() override { return device_->play(); }
    WaveRecError stop() override { return device_->stop(); }
    WaveRecError save(const std::filesystem::path& file, std::error_code& why) override
    {
        return device_->save(file, why);
    }
    std::uint64_t positionMs() override { return device_->positionMs(); }
    std::uint64_t lengthMs() override { return device_->lengthMs(); }
    std::uint64_t recordedBytes() override { return device_->recordedBytes(); }
    WaveRecMode mode() override { return device_->mode(); }
    bool waitForPositionMs(std::uint64_t ms, std::chrono::milliseconds timeout) override
    {
        return device_->waitForPositionMs(ms, timeout);
    }
    bool waitUntilStopped(std::chrono::milliseconds timeout) override
    {
        return device_->waitUntilStopped(timeout);
    }
    void close() override { device_->close(); }

private:
    VirtualClock clock_; // declared first: the device uses it until its end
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
        return std::make_unique<OwnClockRecorder>();
    }
    return makeAlsaWaveRecorder(alsaCaptureSetting(), alsaDeviceSetting());
}

} // namespace platform
