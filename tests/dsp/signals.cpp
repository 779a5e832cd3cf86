/*
 * Builds interleaved float test signals, feeds them through a dsp::Engine and measures what comes
 * out. A test makes a Signal with sine, silence or noise, passes it to run with a prepared engine,
 * cuts one channel out with Signal::channel and hands that to a measurement such as toneAmplitude.
 * The measurements expect a single channel, because neighbouring interleaved samples belong to
 * different channels. The remaining helpers supply the card state and listener presets that the
 * engine is set to.
 */
#include "signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string_view>

#include "eax_listener.h"

namespace dsptest {
namespace {

constexpr int kEqFrequencies[10] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

} // namespace

// Times are truncated to whole frames and clamped to the signal's length, so an end past the
// signal is fine and a start at or after the end gives an empty vector. The caller keeps c within
// 0 to channels - 1 and the times non-negative.
std::vector<float> Signal::channel(int c, double fromSeconds, double toSeconds) const
{
    const std::size_t from = std::min(frames(), static_cast<std::size_t>(fromSeconds * rate));
    // The cap keeps a huge end time within what size_t can hold, since converting an out-of-range
    // double is undefined.
    const std::size_t to = std::min(frames(), static_cast<std::size_t>(std::min(toSeconds * rate, 1e15)));
    std::vector<float> out;
    for (std::size_t i = from; i < to; ++i)
        out.push_back(samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)]);
    return out;
}

Signal sine(double frequency, std::vector<double> amplitudes, double seconds, unsigned rate)
{
    Signal s{rate, static_cast<int>(amplitudes.size()), {}};
    const auto frames = static_cast<std::size_t>(seconds * rate);
    s.samples.resize(frames * amplitudes.size());
    for (std::size_t i = 0; i < frames; ++i) {
        // The channels share one sine value per frame, so they are in phase and their mean has the
        // mean amplitude.
        const double v = std::sin(2 * std::numbers::pi * frequency * double(i) / rate);
        for (std::size_t c = 0; c < amplitudes.size(); ++c)
            s.samples[i * amplitudes.size() + c] = static_cast<float>(amplitudes[c] * v);
    }
    return s;
}

Signal silence(int channels, double seconds, unsigned rate)
{
    return {rate, channels, std::vector<float>(static_cast<std::size_t>(seconds * rate) * channels, 0.0f)};
}

Signal noise(int channels, double level, double seconds, unsigned rate, unsigned seed)
{
    Signal s = silence(channels, seconds, rate);
    std::minstd_rand random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    // A level of 0.1 therefore draws from about -0.173 to 0.173.
    const double scale = level * std::sqrt(3.0); // uniform on [-a, a] has RMS a / sqrt(3)
    for (float& x : s.samples)
        x = static_cast<float>(scale * uniform(random));
    return s;
}

// Rate and channel count are not compared, so the caller must pass signals that match in both.
void append(Signal& to, const Signal& more)
{
    to.samples.insert(to.samples.end(), more.samples.begin(), more.samples.end());
}

// The engine must already be prepared for in.channels inputs and outChannels outputs. Output and
// input have the same number of frames.
Signal run(dsp::Engine& engine, const Signal& in, int outChannels)
{
    Signal out{in.rate, outChannels, std::vector<float>(in.frames() * static_cast<std::size_t>(outChannels))};
    static constexpr std::size_t kChunks[] = {480, 1, 1024, 333, 64, 4096, 257};
    std::size_t done = 0;
    for (std::size_t k = 0; done < in.frames(); ++k) {
        // One round of chunks is 6255 frames. For 28800 frames, four rounds and five more chunks
        // leave 1878, so the 4096 chunk is cut to that.
        const std::size_t n = std::min(kChunks[k % std::size(kChunks)], in.frames() - done);
        engine.process(in.samples.data() + done * static_cast<std::size_t>(in.channels),
                       out.samples.data() + done * static_cast<std::size_t>(outChannels), n);
        done += n;
    }
    return out;
}

double rms(std::span<const float> x)
{
    double sum = 0;
    for (float v : x)
        sum += double(v) * v;
    return x.empty() ? 0 : std::sqrt(sum / double(x.size()));
}

double db(double linear)
{
    // The floor turns silence into -600 dB instead of minus infinity, which keeps differences
    // finite.
    return 20 * std::log10(std::max(linear, 1e-30));
}

double toneAmplitude(std::span<const float> x, double frequency, unsigned rate)
{
    double re = 0, im = 0, weight = 0;
    const double n = double(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / n);
        const double phase = 2 * std::numbers::pi * frequency * double(i) / rate;
        re += w * x[i] * std::cos(phase);
        im += w * x[i] * std::sin(phase);
        weight += w;
    }
    // Combining both parts makes the result independent of phase, so engine delay does not matter.
    // Dividing by the weights undoes the window's loss, and the 2 is there because a sine of peak
    // A correlates to A / 2. At least two samples are needed for a non-zero weight.
    return 2 * std::hypot(re, im) / weight;
}

double toneFrequency(std::span<const float> x, unsigned rate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            // Linear interpolation between the two samples: -0.1 followed by 0.3 crosses a quarter
            // of the way along.
            const double t = double(i - 1) + x[i - 1] / double(x[i - 1] - x[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    // N crossings span N - 1 periods: 5 crossings over 192 samples at 48 kHz give 4 * 48000 / 192
    // = 1000 Hz.
    return crossings > 1 ? (crossings - 1) * double(rate) / (last - first) : 0.0;
}

double largestStep(std::span<const float> x)
{
    double step = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        step = std::max(step, double(std::fabs(x[i] - x[i - 1])));
    return step;
}

dsp::CardState plainState()
{
    dsp::CardState s;
    s.listener = preset(0);
    s.speakerMask = 0x3;
    // Band 0 goes to slot 2 and band k to slot 3k + 1, so bands 1 to 9 fill slots 4, 7 and so on
    // up to 28.
    for (int k = 0; k < 10; ++k)
        s.equalizer.values[k == 0 ? 2 : 3 * static_cast<std::size_t>(k) + 1] = kEqFrequencies[k];
    return s;
}

// The driver's own preset table, in the record layout the driver publishes.
drvctl::EaxListenerProperties preset(int index)
{
    // An index without a record yields a default-constructed one rather than an exception.
    const auto record = sim::presetRecord(static_cast<std::uint32_t>(index)).value_or(sim::ListenerRecord{});
    const auto bytes = sim::encodeListener(record);
    return drvctl::EaxListenerProperties::decode(bytes);
}

const char* presetName(int index)
{
    // The table's names are literals, so the view ends in a terminating zero.
    return sim::presetName(static_cast<std::uint32_t>(index)).data();
}

} // namespace dsptest
