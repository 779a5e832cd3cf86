// CPU time the effects engine spends per second of 48 kHz stereo with every effect on, against a
// GStreamer pipeline of the nearest stock elements on the same input in the same run, and the
// latency the engine adds without key shift.
//
// Engine: voice cancellation, Concert Hall reverb, all ten equalizer bands, AGC, the limiter
// (stereo mode), in 1024-frame periods; CPU time of the processing thread. Then the same with a
// key shift of +2.
// GStreamer: appsrc ! equalizer-10bands ! audiokaraoke ! freeverb [! pitch] ! fakesink, the whole
// input queued before the pipeline starts; the process CPU time from PLAYING to end of stream,
// less that of appsrc ! fakesink on the same input (so only the effects count).
// Each figure is the best of kRounds runs.
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "dsp/engine.h"

namespace {

constexpr unsigned kRate = 48000;
constexpr double kSeconds = 20.0;
constexpr std::size_t kPeriod = 1024;
constexpr int kRounds = 5;
constexpr int kEqFrequencies[10] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    ::clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Music-like stereo: a few tones in the centre and at the sides over quiet noise.
std::vector<float> programme()
{
    const auto frames = static_cast<std::size_t>(kSeconds * kRate);
    std::vector<float> out(2 * frames);
    std::minstd_rand random(3);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double centre =
            0.2 * std::sin(2 * std::numbers::pi * 220 * t) + 0.1 * std::sin(2 * std::numbers::pi * 1320 * t);
        out[2 * i] =
            static_cast<float>(centre + 0.1 * std::sin(2 * std::numbers::pi * 330 * t) + noise(random));
        out[2 * i + 1] =
            static_cast<float>(centre + 0.1 * std::sin(2 * std::numbers::pi * 495 * t) + noise(random));
    }
    return out;
}

dsp::CardState everyEffect(int keyShift)
{
    dsp::CardState s;
    s.eaxEnable = 1;
    s.listener = {-1000, -500, 0.0f, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 7, 19.6f, 1.0f, -5.0f, 0x3F};
    s.voiceCancel = 1;
    s.agcEnable = 1;
    s.keyShift = keyShift;
    s.speakerMask = 0x3;
    s.equalizer.values[0] = 0x3FF;
    for (int k = 0; k < 10; ++k) {
        const std::size_t gain = k == 0 ? 1 : 3 * static_cast<std::size_t>(k);
        s.equalizer.values[gain] = (k % 3 - 1) * 600;
        s.equalizer.values[gain + 1] = kEqFrequencies[k];
    }
    return s;
}

double engineCpu(const std::vector<float>& input, int keyShift)
{
    double best = 1e9;
    std::vector<float> out(input.size());
    for (int round = 0; round < kRounds; ++round) {
        dsp::Engine engine;
        engine.prepare({kRate, 2, 2});
        engine.setState(everyEffect(keyShift));
        const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (std::size_t at = 0; at < input.size() / 2; at += kPeriod) {
            const std::size_t n = std::min(kPeriod, input.size() / 2 - at);
            engine.process(input.data() + 2 * at, out.data() + 2 * at, n);
        }
        best = std::min(best, cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start);
    }
    return best;
}

double pipelineCpu(const std::vector<float>& input, const std::string& effects)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const std::string description =
            "appsrc name=src format=time caps=audio/x-raw,format=F32LE,rate=48000,"
            "channels=2,layout=interleaved ! " +
            effects + " fakesink sync=false";
        GError* error = nullptr;
        GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
        if (!pipeline || error) {
            std::fprintf(stderr, "bench-dsp: %s\n", error ? error->message : "no pipeline");
            return -1;
        }
        GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
        for (std::size_t at = 0; at < input.size() / 2; at += kPeriod) {
            const std::size_t n = std::min(kPeriod, input.size() / 2 - at);
            GstBuffer* buffer = gst_buffer_new_memdup(input.data() + 2 * at, n * 2 * sizeof(float));
            GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(at, GST_SECOND, kRate);
            GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(n, GST_SECOND, kRate);
            gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
        }
        gst_app_src_end_of_stream(GST_APP_SRC(src));
        gst_object_unref(src);
        const double start = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* message = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                                         GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const double used = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
        const bool failed = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        gst_message_unref(message);
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        if (failed) {
            std::fprintf(stderr, "bench-dsp: the pipeline failed: %s\n", description.c_str());
            return -1;
        }
        best = std::min(best, used);
    }
    return best;
}

// Where an impulse in the left channel comes out, with every effect but the key shift on.
long measuredLatency()
{
    dsp::Engine engine;
    engine.prepare({kRate, 2, 2});
    engine.setState(everyEffect(0));
    std::vector<float> in(2 * kRate, 0.0f), out(in.size());
    const std::size_t at = kRate / 2;
    in[2 * at] = 0.5f;
    engine.process(in.data(), out.data(), kRate);
    std::size_t peak = 0;
    for (std::size_t i = 0; i < kRate; ++i)
        if (std::fabs(out[2 * i]) > std::fabs(out[2 * peak]))
            peak = i;
    return long(peak) - long(at);
}

} // namespace

int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    const std::vector<float> input = programme();
    const std::string stock =
        "equalizer-10bands band0=-6 band2=6 band3=-6 band5=6 band6=-6 band8=6 band9=-6 ! "
        "audiokaraoke ! freeverb room-size=0.8 ! ";
    const double bare = pipelineCpu(input, "");
    const double gst = pipelineCpu(input, stock) - bare;
    const double gstKey = pipelineCpu(input, stock + "pitch pitch=1.122462 ! ") - bare;
    const double engine = engineCpu(input, 0);
    const double engineKey = engineCpu(input, 2);
    if (bare < 0 || gst <= 0 || gstKey <= 0)
        return 1;

    std::printf("engine, every effect, key shift off: %.2f ms CPU per second of sound\n",
                1000 * engine / kSeconds);
    std::printf("engine, every effect, key shift +2:  %.2f ms\n", 1000 * engineKey / kSeconds);
    std::printf("gstreamer equalizer+karaoke+freeverb: %.1f ms (pipeline overhead %.1f ms taken off)\n",
                1000 * gst / kSeconds, 1000 * bare / kSeconds);
    std::printf("gstreamer ... + pitch:                %.1f ms\n", 1000 * gstKey / kSeconds);
    std::printf("figure dsp-cpu-ratio %.2f ratio\n", engine / gst);
    std::printf("figure dsp-cpu-ratio-keyshift %.2f ratio\n", engineKey / gstKey);
    std::printf("figure dsp-core-percent %.2f %%\n", 100 * engine / kSeconds);
    std::printf("figure dsp-latency %ld frames\n", measuredLatency());
    return 0;
}
