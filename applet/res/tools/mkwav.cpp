// Synthesises the Speaker Test page's test sound: a soft two-note chime (E5, then B5 a quarter
// second later) over a low E2 hum, 1.5 s, mono 16-bit 44.1 kHz. The chime's bell partials make
// each satellite speaker easy to place; the hum and the chime's sub-octave give the subwoofer,
// which plays only the low end, something to be heard by.
//
//   mkwav OUTPUT.wav
//
// Deterministic: the same bytes on every build.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "platform/safe_file.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr double kSeconds = 1.5;
constexpr double kPeak = 0.6; // of full scale: loud enough to hear, never harsh

struct Partial {
    double ratio;     // of the note's frequency
    double amplitude; // relative
    double decay;     // seconds to fall to 1/e
};

// A struck bell: a few inharmonic partials, the high ones dying away first.
constexpr Partial kBell[] = {
    {1.00, 1.00, 0.80}, {2.00, 0.30, 0.45}, {2.76, 0.16, 0.28}, {5.40, 0.05, 0.12}, {0.50, 0.22, 0.70},
};

struct Strike {
    double start;     // seconds
    double frequency; // Hz
    double gain;
};

constexpr Strike kStrikes[] = {{0.00, 659.26, 1.0}, {0.25, 987.77, 0.8}};
constexpr double kHumFrequency = 82.41;
constexpr double kHumGain = 0.30;

double envelope(double t, double attack, double decay)
{
    if (t < 0)
        return 0;
    const double rise = t < attack ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack) : 1.0;
    return rise * std::exp(-t / decay);
}

std::vector<double> synthesise()
{
    const auto count = std::size_t(kSeconds * kRate);
    std::vector<double> out(count, 0.0);
    for (std::size_t n = 0; n < count; ++n) {
        const double t = double(n) / kRate;
        double v = kHumGain * envelope(t, 0.02, 0.6) * std::sin(2 * std::numbers::pi * kHumFrequency * t);
        for (const Strike& s : kStrikes) {
            const double local = t - s.start;
            for (const Partial& p : kBell)
                v += s.gain * p.amplitude * envelope(local, 0.003, p.decay) *
                     std::sin(2 * std::numbers::pi * s.frequency * p.ratio * local);
        }
        out[n] = v;
    }
    // Fade the tail out over the last 150 ms so the sound ends without a click.
    const auto fade = std::size_t(0.15 * kRate);
    for (std::size_t i = 0; i < fade; ++i)
        out[count - 1 - i] *= double(i) / double(fade);
    const double loudest =
        std::max(1e-9, std::abs(*std::max_element(out.begin(), out.end(), [](double a, double b) {
                     return std::abs(a) < std::abs(b);
                 })));
    for (double& v : out)
        v *= kPeak / loudest;
    return out;
}

void put16(std::string& b, std::uint16_t v)
{
    b.push_back(char(v & 0xFF));
    b.push_back(char(v >> 8));
}

void put32(std::string& b, std::uint32_t v)
{
    put16(b, std::uint16_t(v & 0xFFFF));
    put16(b, std::uint16_t(v >> 16));
}

std::string waveFile(const std::vector<double>& samples)
{
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    std::string b;
    b += "RIFF";
    put32(b, 4 + 8 + 16 + 8 + dataBytes);
    b += "WAVEfmt ";
    put32(b, 16);
    put16(b, 1); // PCM
    put16(b, 1); // mono
    put32(b, kRate);
    put32(b, kRate * 2);
    put16(b, 2);
    put16(b, 16);
    b += "data";
    put32(b, dataBytes);
    for (double v : samples)
        put16(b, std::uint16_t(std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767))));
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkwav OUTPUT.wav\n");
        return 2;
    }
    const std::filesystem::path target(argv[1]);
    const std::string bytes = waveFile(synthesise());
    if (const auto error = platform::replaceFile(target, bytes, platform::kSharedFileMode)) {
        std::fprintf(stderr, "mkwav: cannot write %s: %s\n", target.c_str(), error.message().c_str());
        return 1;
    }
    return 0;
}
