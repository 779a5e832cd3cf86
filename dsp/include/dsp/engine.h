#pragma once
// dsp: the card's effects engine. Everything a user sets on the card, heard on any output.
//
// WHAT IT READS. One CardState (dsp/card_state.h), the card's effect state as the driver holds
// it: the EAX switch and the 56-byte EAX 2.0 listener record, voice cancellation, key shift,
// automatic gain control, the equalizer record and the speaker channel mask. Units are the
// driver's: millibel and seconds in the listener record, 1/100 dB and Hz in the equalizer record,
// semitones for the key. The driver publishes the state in shared memory (card_state_block.h);
// the engine itself never reads files or talks to the driver.
//
// THE CHAIN, in this order, on interleaved float frames (full scale +-1.0):
//   1. input to a stereo pair: mono is doubled; more than two channels (ALSA order) on an output
//      with fewer channels are mixed down, centre and rears at -3 dB, LFE dropped. Non-finite
//      samples become 0. A source of more than two channels on an output with room for them all
//      has placed its sound on the speakers already (a speaker test does): each channel stays on
//      its own speaker, stages 2-6 run on each pair of channels (FL FR, RL RR, FC LFE, SL SR; an
//      odd last channel alone) and stage 7 is skipped.
//   2. voice cancellation: what is identical in both channels between 200 Hz and 5 kHz goes
//      (at least 30 dB from 500 Hz to 2 kHz, less toward the edges), bass, top and anything
//      in one channel only stay (voice_cancel.h).
//   3. key shift: -4..+4 semitones through SoundTouch, tempo kept; 0 is no processing.
//   4. environment reverb from the whole listener record while the EAX switch is 1: early
//      reflections from a tapped delay line, a late tail from a feedback delay network with
//      per-line HF damping, all-pass diffusion (reverb_params.h has the mapping).
//   5. ten-band equalizer: RBJ peaking filters at the record's centre frequencies, Q 1.4, each
//      band at its gain while its enable bit is set.
//   6. automatic gain control: toward -16 dBFS RMS within +-24 dB; attack 50 ms (on a 100 ms
//      level), release 1.5 s (toward a 1 s average); holds through silence (dynamics.h).
//   7. speaker spread to the output channels by the channel mode: 2 as is, 4 = front copied to
//      rear, 6 = also centre (L+R)/2 and LFE below 120 Hz (speaker_spread.h, ALSA order).
//   8. limiter: no output sample exceeds -0.1 dBFS; instant attack, 50 ms release, no latency.
// With no driver (setNoDriver) the input passes through unchanged, channel for channel (a mono
// input feeds the first two outputs, missing channels are silent).
//
// LATENCY. None, except while a key shift is on: then latencyFrames() (about 90 ms).
//
// CHANGES. Every change is click-free: gains and coefficients ramp, delays and the key shift
// crossfade, the reverb fades in and out, all within 20 ms (the key shift first waits for its
// new path to fill, then crossfades within 20 ms). The largest step a change adds to a steady
// signal is bounded by the signal's own slope plus a 20 ms fade of the difference.
//
// THREADS. prepare() allocates everything and runs off the audio thread. process(),
// setState() and setNoDriver() belong to the one audio thread: the caller reads a POD
// snapshot of the state (CardStateReader::read) and hands it to setState() on that thread
// before process(); nothing is shared with other threads. stateMagnitude() is a diagnostic that
// scans every buffer: not for the audio thread.
//
// WHAT IT NEVER DOES on the audio thread: allocate, lock, log, make a system call or throw.
// Denormals: process() runs with flush-to-zero set (and restores the caller's mode), and filter
// states below 1e-24 are set to exactly zero every block, so minutes of silence cost what sound
// costs and leave the engine's state at zero.
//
// A typical audio callback:
//     if (refreshTimer.advance(frames)) reader.refresh();   // rate-limited system calls
//     dsp::CardState state;
//     switch (reader.read(state)) {
//     case dsp::ReadStatus::Ok: engine.setState(state); break;
//     case dsp::ReadStatus::NoDriver: engine.setNoDriver(); break;
//     case dsp::ReadStatus::Busy: break;                     // keep the previous state
//     }
//     engine.process(in, out, frames);

#include <cstddef>
#include <memory>

#include "dsp/card_state.h"

namespace dsp {

struct Format {
    unsigned sampleRate = 48000; // 8000 .. 192000 Hz
    int inChannels = 2;          // 1 .. 8
    int outChannels = 2;         // 1 .. 8
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static bool supports(const Format& format);

    // Allocates the buffers for `format` and starts with no driver (pass-through). False, and the
    // engine unchanged, for a format outside the ranges above. Not on the audio thread.
    bool prepare(const Format& format);
    const Format& format() const;

    // Follows the card's state; cheap when nothing changed (one comparison).
    void setState(const CardState& state);
    // No driver: fade to pass-through and forget the state.
    void setNoDriver();

    // `frames` frames from `in` (inChannels each) to `out` (outChannels each). `in` and `out`
    // may be the same buffer when the channel counts are equal. Does nothing before prepare().
    void process(const float* in, float* out, std::size_t frames);

    // Drops every tail and fade: the next sound starts from silence in the current state. Safe on
    // the audio thread but it clears every delay line at once (up to a few MB at 192 kHz): call
    // it where a stream restarts, not per period.
    void reset();

    int latencyFrames() const;
    // The largest magnitude held anywhere in the engine's filters and delay lines (diagnostics).
    double stateMagnitude() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace dsp
