#pragma once
// Moves samples between ALSA channel areas, in the formats the plugin takes and gives, and the
// interleaved float frames the effects engine runs on. Pure copying and arithmetic: safe on the
// audio thread.
//
// Scale: full scale is 1.0f. 16-bit samples are divided by 32768 and multiplied back, so a 16-bit
// stream that passes through unchanged comes out bit for bit. On the way out every integer sample
// is rounded to nearest and clamped to its range.

#include <alsa/asoundlib.h>

#include <cstddef>

namespace nubrex {

// The sample formats of both sides: what the engine's float needs no conversion for, and the
// integer formats most players and devices use.
inline constexpr snd_pcm_format_t kFormats[] = {SND_PCM_FORMAT_FLOAT_LE, SND_PCM_FORMAT_S32_LE,
                                                SND_PCM_FORMAT_S16_LE};

bool isSupportedFormat(snd_pcm_format_t format);

// Reads `frames` frames of `channels` channels starting at frame `offset` of `areas` into
// `out` (interleaved, frames x channels floats).
void readFrames(const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset, snd_pcm_format_t format,
                unsigned channels, snd_pcm_uframes_t frames, float* out);

// Writes `frames` interleaved frames of `in` into `areas` from frame `offset`.
void writeFrames(const float* in, snd_pcm_format_t format, unsigned channels, snd_pcm_uframes_t frames,
                 const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset);

} // namespace nubrex
