/*
 * Converts between ALSA channel areas and interleaved float frames, one channel at a time.
 * readFrames() and writeFrames() choose the sample type and the conversion from the format, and
 * the two channel templates walk the frames with them. No state is kept between calls.
 */
#include "sample_io.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace nubrex {
namespace {

constexpr float kS16Scale = 32768.0f;
constexpr double kS32Scale = 2147483648.0;

// Where sample `frame` of one channel lives: areas describe each channel by a start and a step
// in bits, so interleaved and planar buffers read the same way.
inline char* sampleAt(const snd_pcm_channel_area_t& area, snd_pcm_uframes_t frame)
{
    // first and step count bits, hence the division. In interleaved 16-bit stereo the second
    // channel has first 16 and step 32, so its frame 3 starts at byte (16 + 32 * 3) / 8 = 14.
    return static_cast<char*>(area.addr) + (area.first + area.step * frame) / 8;
}

template <typename Sample, typename ToFloat>
void readChannel(const snd_pcm_channel_area_t& area, snd_pcm_uframes_t offset, unsigned channel,
                 unsigned channels, snd_pcm_uframes_t frames, float* out, ToFloat toFloat)
{
    for (snd_pcm_uframes_t i = 0; i < frames; ++i) {
        Sample s;
        // Copied bytewise because the area's address need not be aligned for Sample.
        std::memcpy(&s, sampleAt(area, offset + i), sizeof s);
        out[i * channels + channel] = toFloat(s);
    }
}

template <typename Sample, typename FromFloat>
void writeChannel(const float* in, unsigned channel, unsigned channels, snd_pcm_uframes_t frames,
                  const snd_pcm_channel_area_t& area, snd_pcm_uframes_t offset, FromFloat fromFloat)
{
    for (snd_pcm_uframes_t i = 0; i < frames; ++i) {
        const Sample s = fromFloat(in[i * channels + channel]);
        std::memcpy(sampleAt(area, offset + i), &s, sizeof s);
    }
}

// Rounded to nearest and clamped; a NaN (which no comparison holds for) becomes silence rather
// than a full-scale click.
std::int16_t toS16(float x)
{
    // 0.5f scales to 16384. 1.0f scales to 32768, one past the range, so the limits are tested
    // before the cast, which is undefined for values that do not fit.
    const float scaled = std::nearbyint(x * kS16Scale);
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return scaled == scaled ? static_cast<std::int16_t>(scaled) : 0;
}

std::int32_t toS32(float x)
{
    // Double holds the limit 2147483647 exactly; a float would round it up to 2147483648.
    const double scaled = std::nearbyint(double(x) * kS32Scale);
    if (scaled >= 2147483647.0)
        return INT32_MAX;
    if (scaled <= -kS32Scale)
        return INT32_MIN;
    return scaled == scaled ? static_cast<std::int32_t>(scaled) : 0;
}

} // namespace

bool isSupportedFormat(snd_pcm_format_t format)
{
    return std::find(std::begin(kFormats), std::end(kFormats), format) != std::end(kFormats);
}

void readFrames(const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset, snd_pcm_format_t format,
                unsigned channels, snd_pcm_uframes_t frames, float* out)
{
    for (unsigned c = 0; c < channels; ++c) {
        switch (format) {
        case SND_PCM_FORMAT_S16_LE:
            readChannel<std::int16_t>(areas[c], offset, c, channels, frames, out,
                                      [](std::int16_t s) { return float(s) / kS16Scale; });
            break;
        case SND_PCM_FORMAT_S32_LE:
            // A float keeps 24 significant bits, so large samples lose their lowest ones: 16777217
            // comes back as 16777216. 2147483647 reads as 1.0f and is clamped back to itself on
            // the way out.
            readChannel<std::int32_t>(areas[c], offset, c, channels, frames, out,
                                      [](std::int32_t s) { return float(double(s) / kS32Scale); });
            break;
        // Anything but the two integer formats is read as 4-byte float, so a format added to
        // kFormats needs its own case here and in writeFrames().
        default:
            readChannel<float>(areas[c], offset, c, channels, frames, out, [](float s) { return s; });
            break;
        }
    }
}

void writeFrames(const float* in, snd_pcm_format_t format, unsigned channels, snd_pcm_uframes_t frames,
                 const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset)
{
    for (unsigned c = 0; c < channels; ++c) {
        switch (format) {
        case SND_PCM_FORMAT_S16_LE:
            writeChannel<std::int16_t>(in, c, channels, frames, areas[c], offset, toS16);
            break;
        case SND_PCM_FORMAT_S32_LE:
            writeChannel<std::int32_t>(in, c, channels, frames, areas[c], offset, toS32);
            break;
        // Float samples are neither rounded nor clamped: 1.5f leaves as 1.5f.
        default:
            writeChannel<float>(in, c, channels, frames, areas[c], offset, [](float s) { return s; });
            break;
        }
    }
}

} // namespace nubrex
