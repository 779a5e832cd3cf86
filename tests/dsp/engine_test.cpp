// The engine as a whole: pass-through without a driver, click-free changes, silence, formats,
// bad input, and neither allocation nor system call on the audio path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "no_system_calls.h"
#include "signals.h"

// Counts allocations made while `gCounting` is set (this test binary's own operator new).
namespace {
// Thread-local, so that only allocations by the thread that set the flag are counted; what other
// threads allocate meanwhile does not disturb the result.
thread_local bool gCounting = false;
thread_local long gAllocations = 0;
void* counted(std::size_t size)
{
    if (gCounting)
        ++gAllocations;
    // malloc(0) may return null, which would look like exhausted memory here, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace
void* operator new(std::size_t size)
{
    return counted(size);
}
void* operator new[](std::size_t size)
{
    return counted(size);
}
// The nothrow forms count for themselves instead of calling counted(), which throws: on failure
// they must return null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (gCounting)
        ++gAllocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (gCounting)
        ++gAllocations;
    return std::malloc(size ? size : 1);
}
// The operators above take their memory from malloc, so the matching forms of delete are replaced
// too and hand it to free.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace dsptest;

constexpr unsigned kRate = 48000;

// Leaves the key shift as plainState() sets it; tests that want it running set it themselves.
dsp::CardState everythingOn()
{
    dsp::CardState s = plainState();
    s.eaxEnable = 1;
    s.listener = preset(7);
    s.voiceCancel = 1;
    s.agcEnable = 1;
    s.speakerMask = 0x3F;
    s.equalizer.values[0] = 0x3FF;
    // Gains rise in 2 dB steps from -10 dB at band 0 through 0 dB at band 5 to +8 dB at band 9.
    for (int band = 0; band < 10; ++band)
        s.equalizer.values[band == 0 ? 1 : 3 * static_cast<std::size_t>(band)] = (band - 5) * 200;
    return s;
}

TEST(Engine, PassesSoundThroughUnchangedWithoutADriver)
{
    struct Case {
        int in, out;
    };
    for (Case c : {Case{2, 2}, Case{1, 2}, Case{6, 6}, Case{2, 6}, Case{6, 2}}) {
        dsp::Engine engine;
        ASSERT_TRUE(engine.prepare({kRate, c.in, c.out}));
        const Signal in = noise(c.in, 0.3, 0.1, kRate);
        const Signal out = run(engine, in, c.out);
        for (int ch = 0; ch < c.out; ++ch) {
            // Channels map one to one, except that mono also feeds channel 1. So 1 -> 2 gives the
            // same sound twice, 2 -> 6 leaves channels 2 to 5 silent, and 6 -> 2 drops the upper
            // four without mixing them down.
            const int from = ch < c.in ? ch : (c.in == 1 && ch == 1 ? 0 : -1);
            const std::vector<float> expected =
                from >= 0 ? in.channel(from) : std::vector<float>(in.frames(), 0.0f);
            EXPECT_EQ(out.channel(ch), expected) << c.in << " -> " << c.out << ", channel " << ch;
        }
    }
}

TEST(Engine, DriverGoingAwayFadesToPassThroughAndBackToTheCard)
{
    dsp::Engine engine;
    ASSERT_TRUE(engine.prepare({kRate, 2, 2}));
    dsp::CardState state = plainState();
    state.equalizer.values[0] = 0x3FF;
    state.equalizer.values[3 * 5] = -1200; // 1 kHz at -12 dB
    const Signal tone = sine(1000, {0.5, 0.5}, 0.3, kRate);
    // Skips the first 0.1 s of each run, where a crossfade may still be under way. Amplitude 0.5
    // is about -6 dB, so with the band at -12 dB the expected level is about -18 dB.
    auto level = [&] { return db(toneAmplitude(run(engine, tone, 2).channel(0, 0.1), 1000, kRate)); };

    engine.setState(state);
    EXPECT_NEAR(level(), db(0.5) - 12, 0.5);
    engine.setNoDriver();
    // Gives the fade to pass-through time to finish; otherwise the exact comparison below would
    // catch the tone in the middle of it.
    run(engine, silence(2, 0.05, kRate), 2);
    const Signal out = run(engine, tone, 2);
    EXPECT_EQ(out.samples, tone.samples);
    engine.setState(state);
    EXPECT_NEAR(level(), db(0.5) - 12, 0.5);
}

// The bound for a change: within 50 ms of it, no sample-to-sample step larger than 1.25 times the
// largest step of the steady output before or after it (a switch without a ramp steps by up to
// the whole difference between the two outputs).
TEST(Engine, EveryChangeIsClickFree)
{
    using Change = std::function<void(dsp::CardState&)>;
    struct Case {
        const char* what;
        Change before, after;
        double frequency;
    };
    const Change nothing = [](dsp::CardState&) {};
    const Case cases[] = {
        {"equalizer band to +12 dB", nothing,
         [](dsp::CardState& s) {
             s.equalizer.values[0] = 0x3FF;
             s.equalizer.values[3 * 3] = 1200;
         },
         250},
        {"equalizer off",
         [](dsp::CardState& s) { s.equalizer.values[0] = 0x3FF, s.equalizer.values[3 * 5] = -1200; },
         [](dsp::CardState& s) { s.equalizer.values[0] = 0; }, 1000},
        {"voice cancellation on", nothing, [](dsp::CardState& s) { s.voiceCancel = 1; }, 1000},
        {"environment on", nothing, [](dsp::CardState& s) { s.eaxEnable = 1; }, 440},
        {"environment off", [](dsp::CardState& s) { s.eaxEnable = 1; },
         [](dsp::CardState& s) { s.eaxEnable = 0; }, 440},
        {"preset to Hangar", [](dsp::CardState& s) { s.eaxEnable = 1; },
         [](dsp::CardState& s) { s.listener = preset(10); }, 440},
        {"automatic gain on", nothing, [](dsp::CardState& s) { s.agcEnable = 1; }, 440},
        {"key shift +2", nothing, [](dsp::CardState& s) { s.keyShift = 2; }, 440},
        {"key shift +2 to -3", [](dsp::CardState& s) { s.keyShift = 2; },
         [](dsp::CardState& s) { s.keyShift = -3; }, 440},
        {"6 speakers", nothing, [](dsp::CardState& s) { s.speakerMask = 0x3F; }, 440},
    };
    for (const Case& c : cases) {
        dsp::Engine engine;
        ASSERT_TRUE(engine.prepare({kRate, 2, 6}));
        dsp::CardState state = plainState();
        c.before(state);
        engine.setState(state);
        const Signal tone = sine(c.frequency, {0.3, 0.3}, 1.0, kRate);
        const Signal settled = run(engine, tone, 6);
        c.after(state);
        engine.setState(state);
        // The second tone starts afresh, yet joins the first without a step of its own: one second
        // holds a whole number of cycles at 250, 440 and 1000 Hz. A case with a fractional
        // frequency would put a jump in the input and fail for the wrong reason.
        const Signal changed = run(engine, sine(c.frequency, {0.3, 0.3}, 1.0, kRate), 6);
        for (int ch = 0; ch < 6; ++ch) {
            std::vector<float> across = settled.channel(ch, 0.5);
            const std::vector<float> after = changed.channel(ch);
            across.insert(across.end(), after.begin(), after.end());
            // `across` begins half way through the settled run, so the change sits at index 24000
            // and the window covers 21600 to 26400. The steady step comes from the samples before
            // the window and from the changed run after its first half second.
            const std::size_t change = settled.frames() / 2;
            const auto window = std::span(across).subspan(change - kRate / 20, kRate / 10);
            const double steady = std::max(largestStep(std::span(across).first(change - kRate / 20)),
                                           largestStep(changed.channel(ch, 0.5)));
            // The 1e-4 leaves room for channels that are silent before and after, where the steady
            // step is zero.
            EXPECT_LE(largestStep(window), 1.25 * steady + 1e-4) << c.what << ", channel " << ch;
        }
    }
}

// A source that addresses the speakers itself (a speaker test's "front left only") is heard from
// that speaker alone, whatever the card's channel mode; with the environment on, the room it adds
// stays within the speaker's pair.
TEST(Engine, ASourceOfManyChannelsKeepsEachOnItsOwnSpeaker)
{
    struct Case {
        int channels;
        bool environment;
    };
    for (Case c : {Case{4, false}, Case{6, false}, Case{8, false}, Case{5, false}, Case{6, true}}) {
        dsp::Engine engine;
        ASSERT_TRUE(engine.prepare({kRate, c.channels, c.channels}));
        dsp::CardState state = everythingOn();
        state.eaxEnable = c.environment ? 1 : 0;
        engine.setState(state);
        for (int speaker = 0; speaker < c.channels; ++speaker) {
            engine.reset(); // no tail of the speaker before
            std::vector<double> amplitudes(static_cast<std::size_t>(c.channels), 0.0);
            amplitudes[static_cast<std::size_t>(speaker)] = 0.5;
            const Signal out = run(engine, sine(1000, amplitudes, 0.5, kRate), c.channels);
            // Flipping the lowest bit pairs 0 with 1, 2 with 3 and 4 with 5. With five channels
            // speaker 4 gets partner 5, which `ch` never reaches.
            const int partner = speaker ^ 1;
            for (int ch = 0; ch < c.channels; ++ch) {
                const double level = db(rms(out.channel(ch, 0.1)));
                const std::string where = std::to_string(c.channels) + " channels, tone on " +
                                          std::to_string(speaker) + ", channel " + std::to_string(ch);
                // The tone goes in at about -9 dB RMS, so -30 dB leaves wide room for what the
                // equalizer and the gain control do to it, while -120 dB allows no audible leak.
                if (ch == speaker)
                    EXPECT_GT(level, -30.0) << where;
                else if (c.environment && ch == partner)
                    EXPECT_GT(level, -60.0) << where << ": the room is heard beside it";
                else
                    EXPECT_LT(level, -120.0) << where;
            }
        }
    }
}

TEST(Engine, AMinuteOfSilenceEndsInExactSilence)
{
    dsp::Engine engine;
    ASSERT_TRUE(engine.prepare({kRate, 2, 6}));
    dsp::CardState state = everythingOn();
    state.keyShift = 2;
    state.listener = preset(0);
    engine.setState(state);
    run(engine, noise(2, 0.2, 1.0, kRate), 6);
    // Each pass overwrites this, so only the sixtieth second is examined.
    Signal out;
    for (int second = 0; second < 60; ++second)
        out = run(engine, silence(2, 1.0, kRate), 6);
    for (float x : out.samples)
        ASSERT_EQ(x, 0.0f);
    // Output can be zero while feedback paths still hold tiny values, so the engine's internal
    // state is checked as well.
    EXPECT_EQ(engine.stateMagnitude(), 0.0);
}

TEST(Engine, AcceptsEveryRateAndChannelCountInRangeOnly)
{
    // The lowest and highest rates are the limits themselves; the formats rejected below lie just
    // outside, at 7999 and 192001 Hz and at 0 and 9 channels.
    for (unsigned rate : {8000u, 11025u, 22050u, 44100u, 96000u, 192000u})
        for (int channels : {1, 2, 4, 6, 8}) {
            dsp::Engine engine;
            ASSERT_TRUE(engine.prepare({rate, channels, channels}));
            dsp::CardState state = everythingOn();
            state.keyShift = -2;
            state.listener = preset(17); // Mountains: the longest delays, 100 m
            engine.setState(state);
            const Signal out = run(engine, noise(channels, 0.3, 0.3, rate), channels);
            for (float x : out.samples)
                ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.0f) << rate << " Hz, " << channels;
        }
    dsp::Engine engine;
    for (dsp::Format bad : {dsp::Format{7999, 2, 2}, dsp::Format{192001, 2, 2}, dsp::Format{48000, 0, 2},
                            dsp::Format{48000, 2, 9}})
        EXPECT_FALSE(engine.prepare(bad));
}

TEST(Engine, NonFiniteInputDoesNotPoisonTheState)
{
    dsp::Engine engine;
    ASSERT_TRUE(engine.prepare({kRate, 2, 2}));
    engine.setState(everythingOn());
    Signal in = noise(2, 0.2, 0.2, kRate);
    // Samples are interleaved: 1000 is the left channel of frame 500, 2001 the right of frame
    // 1000, 3000 the left of frame 1500. A NaN that gets into a recursive filter would stay in its
    // memory and spoil each later output.
    in.samples[1000] = NAN;
    in.samples[2001] = INFINITY;
    in.samples[3000] = -INFINITY;
    append(in, sine(440, {0.3, 0.0}, 1.0, kRate)); // one-sided, so voice cancellation keeps it
    const Signal out = run(engine, in, 2);
    for (float x : out.samples)
        ASSERT_TRUE(std::isfinite(x));
    // Finite output could also be endless silence, so the last 0.2 s, long after the bad samples,
    // must still carry the tone.
    EXPECT_GT(rms(out.channel(0, 1.0)), 0.01);
}

// What an audio thread asks of the engine while a user plays with the panel: every kind of
// state change between periods, the driver going away and coming back.
void playThroughChanges(dsp::Engine& engine, const Signal& in, std::vector<float>& out)
{
    // The changes pile up on this one state, so the environment comes back with preset 17, not 7.
    // The whole function runs while allocations are counted or system calls barred, its own setup
    // included; the lambdas capture nothing, which lets std::function hold them in place.
    dsp::CardState state = everythingOn();
    const std::function<void(dsp::CardState&)> changes[] = {
        [](dsp::CardState& s) { s.keyShift = 4; },       [](dsp::CardState& s) { s.keyShift = -4; },
        [](dsp::CardState& s) { s.keyShift = 1; },       [](dsp::CardState& s) { s.listener = preset(17); },
        [](dsp::CardState& s) { s.eaxEnable = 0; },      [](dsp::CardState& s) { s.eaxEnable = 1; },
        [](dsp::CardState& s) { s.speakerMask = 0x33; }, [](dsp::CardState& s) { s.keyShift = 0; },
    };
    for (const auto& change : changes) {
        change(state);
        engine.setState(state);
        // Four periods of the callers' 0.25 s run each change for a full second, covering the
        // transition and the processing after it.
        for (int k = 0; k < 4; ++k)
            engine.process(in.samples.data(), out.data(), in.frames());
    }
    engine.setNoDriver();
    engine.process(in.samples.data(), out.data(), in.frames());
    engine.setState(state);
    engine.process(in.samples.data(), out.data(), in.frames());
}

// Both roads: a stereo source spread over six speakers, and a six-channel source kept pair by pair.
TEST(Engine, ProcessingAndStateChangesNeverAllocate)
{
    for (int inChannels : {2, 6}) {
        dsp::Engine engine;
        ASSERT_TRUE(engine.prepare({kRate, inChannels, 6}));
        const Signal in = noise(inChannels, 0.2, 0.25, kRate);
        // prepare() and the buffers come before the count starts, as they may allocate; the count
        // stops before the assertion, whose message may allocate too.
        std::vector<float> out(in.frames() * 6);
        gAllocations = 0;
        gCounting = true;
        playThroughChanges(engine, in, out);
        gCounting = false;
        EXPECT_EQ(gAllocations, 0) << inChannels << " channels in";
    }
}

// No system call either (no lock that waits, no log, no clock, no file): a child process runs
// the same periods under a filter that kills it on any call but its own exit.
TEST(Engine, ProcessingAndStateChangesMakeNoSystemCall)
{
    for (int inChannels : {2, 6}) {
        dsp::Engine engine;
        ASSERT_TRUE(engine.prepare({kRate, inChannels, 6}));
        const Signal in = noise(inChannels, 0.2, 0.25, kRate);
        // The output buffer is taken up front, as growing the heap may itself need a system call.
        std::vector<float> out(in.frames() * 6);
        testsupport::NoSystemCalls run([&] { playThroughChanges(engine, in, out); });
        EXPECT_EQ(run.verdict(), "") << inChannels << " channels in";
    }
}

} // namespace
