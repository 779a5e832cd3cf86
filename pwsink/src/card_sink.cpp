/*
 * Carries sound from the server's sink through the effects to an output stream, one cycle at a
 * time. The main loop's thread makes, connects and replaces the streams; the data thread moves the
 * buffers and sees only what cycle_ holds. A stream must leave cycle_ through the blocking invoke
 * before it is destroyed, and a new output enters it only once connected. An error kept in error_
 * makes later channel changes do nothing, while stream events reach the owner through the
 * listener.
 */
#include "card_sink.h"

#include <spa/param/latency-utils.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "audio_format.h"

namespace pwsink {

namespace {

// Room for one format or latency parameter.
constexpr std::size_t kParamBytes = 1024;

std::string describeError(const char* what, const char* detail)
{
    return std::string(what) + (detail && *detail ? std::string(": ") + detail : std::string());
}

} // namespace

// process is hooked to the sink alone, because that one callback serves both streams. Events not
// set here stay null.
const pw_stream_events CardSink::kInputEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = inputStateChanged;
    events.param_changed = inputParamChanged;
    events.process = process;
    return events;
}();

const pw_stream_events CardSink::kOutputEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = outputStateChanged;
    events.param_changed = outputParamChanged;
    return events;
}();

// Stops at the first step that fails, with the reason in error_, so the creator has to look at
// error(). Streams already made are left for the destructor.
CardSink::CardSink(pw_core* core, pw_data_loop* dataLoop, dsp::EffectsStage& stage, int outChannels,
                   Listener listener)
    : core_(core), dataLoop_(dataLoop), stage_(stage), listener_(std::move(listener)),
      group_("ostrel-sink-" + std::to_string(::getpid())), outChannels_(outChannels)
{
    if (!stage_.prepare(kRate, kInChannels, static_cast<unsigned>(outChannels_))) {
        error_ = "the effects cannot run in " + std::to_string(outChannels_) + " channels";
        return;
    }
    if (!makeOutput() || !makeInput())
        return;
    // Nothing of this sink runs on the data thread before its streams are connected: the cycle
    // is set up directly.
    cycle_ = Cycle{input_, output_, &stage_, static_cast<std::uint32_t>(outChannels_)};
    // From here on process may run, so cycle_ is complete by now. The sink goes last, after the
    // output it feeds.
    if (!connect(output_, outChannels_) || !connect(input_, static_cast<int>(kInChannels)))
        return;
}

// The data thread lets go of streams and effects before anything is freed. Each hook goes before
// its stream, so the disconnect that destroying causes is not reported to the listener as Failed.
CardSink::~CardSink()
{
    runOnDataThread([this] { cycle_ = Cycle{}; });
    destroyOutput();
    if (input_) {
        spa_hook_remove(&inputHook_);
        pw_stream_destroy(input_);
    }
}

// Only the address of the local `change` is handed over, which holds because the blocking flag
// keeps this frame alive until the call is done. Callers may therefore capture by reference.
template <typename Change> void CardSink::runOnDataThread(Change change)
{
    // Blocking: the change is made between two cycles, and done when this returns. Without a
    // running data thread the data loop calls it here at once.
    pw_data_loop_invoke(
        dataLoop_,
        [](spa_loop*, bool, std::uint32_t, const void*, std::size_t, void* user) {
            (*static_cast<Change*>(user))();
            return 0;
        },
        0, nullptr, 0, true, &change);
}

bool CardSink::makeInput()
{
    pw_properties* props = pw_properties_new(
        PW_KEY_NODE_NAME, kNodeName, PW_KEY_NODE_DESCRIPTION, kDescription, PW_KEY_MEDIA_NAME, kDescription,
        PW_KEY_MEDIA_CLASS, "Audio/Sink", PW_KEY_NODE_VIRTUAL, "true", PW_KEY_NODE_GROUP, group_.c_str(),
        PW_KEY_NODE_LINK_GROUP, group_.c_str(), nullptr);
    input_ = pw_stream_new(core_, kDescription, props);
    if (!input_) {
        error_ = describeError("the sink could not be made", std::strerror(errno));
        return false;
    }
    pw_stream_add_listener(input_, &inputHook_, &kInputEvents, this);
    return true;
}

bool CardSink::makeOutput()
{
    const std::string description = std::string(kDescription) + " output";
    pw_properties* props =
        pw_properties_new(PW_KEY_NODE_NAME, "ostrel_ac97.output", PW_KEY_NODE_DESCRIPTION,
                          description.c_str(), PW_KEY_MEDIA_NAME, description.c_str(), PW_KEY_MEDIA_CLASS,
                          "Stream/Output/Audio", PW_KEY_NODE_VIRTUAL, "true", PW_KEY_NODE_GROUP,
                          group_.c_str(), PW_KEY_NODE_LINK_GROUP, group_.c_str(),
                          // Only what plays to the sink should keep the default output running.
                          PW_KEY_NODE_PASSIVE, "true", nullptr);
    output_ = pw_stream_new(core_, description.c_str(), props);
    if (!output_) {
        error_ = describeError("the output stream could not be made", std::strerror(errno));
        return false;
    }
    pw_stream_add_listener(output_, &outputHook_, &kOutputEvents, this);
    return true;
}

bool CardSink::connect(pw_stream* stream, int channels)
{
    std::uint8_t memory[kParamBytes];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(memory, sizeof memory);
    const spa_pod* params[] = {buildFormat(builder, static_cast<std::uint32_t>(channels))};
    // The direction is told from the pointer, so output_ must be assigned before this is called;
    // any other stream is connected as the sink.
    const bool output = stream == output_;
    int flags = PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS;
    // The output is made in the sink's cycle, which then triggers it; it is never scheduled alone.
    if (output)
        flags |= PW_STREAM_FLAG_TRIGGER;
    const int rc = pw_stream_connect(stream, output ? PW_DIRECTION_OUTPUT : PW_DIRECTION_INPUT, PW_ID_ANY,
                                     static_cast<pw_stream_flags>(flags), params, 1);
    if (rc < 0) {
        error_ = describeError(output ? "the output stream could not be connected"
                                      : "the sink could not be connected",
                               std::strerror(-rc));
        return false;
    }
    return true;
}

// Call only once cycle_ no longer holds the output. The null left behind lets the destructor call
// this again after a channel change that failed halfway.
void CardSink::destroyOutput()
{
    if (!output_)
        return;
    spa_hook_remove(&outputHook_);
    pw_stream_destroy(output_);
    output_ = nullptr;
}

// Going from 2 to 6, say, keeps the sink and its players and remakes only the output. The effects
// are prepared for the new count while the cycle is detached from them. On failure it stays
// detached, the sink goes on dropping sound, and error_ blocks further changes.
void CardSink::setOutputChannels(int channels)
{
    if (channels == outChannels_ || !isCardChannelCount(channels) || !error_.empty())
        return;
    // The cycle lets go of the output and the effects; until the new output is there, what
    // plays to the sink is taken and dropped.
    runOnDataThread([this] {
        cycle_.out = nullptr;
        cycle_.stage = nullptr;
    });
    destroyOutput();
    outChannels_ = channels;
    if (!stage_.prepare(kRate, kInChannels, static_cast<unsigned>(channels))) {
        error_ = "the effects cannot run in " + std::to_string(channels) + " channels";
        listener_(Event::Failed, error_);
        return;
    }
    if (!makeOutput() || !connect(output_, channels)) {
        listener_(Event::Failed, error_);
        return;
    }
    // Stream, effects and count change in one invoke: a cycle with the new stream but the old
    // count would work with the wrong frame size.
    runOnDataThread([this, channels] {
        cycle_.out = output_;
        cycle_.stage = &stage_;
        cycle_.outChannels = static_cast<std::uint32_t>(channels);
    });
}

void CardSink::process(void* data)
{
    Cycle& cycle = static_cast<CardSink*>(data)->cycle_;
    if (!cycle.in)
        return;
    pw_buffer* in = pw_stream_dequeue_buffer(cycle.in);
    // While the output or the effects are detached no output buffer is taken, yet the sink's
    // buffer is still dequeued and queued back, so the sink does not run out of buffers.
    pw_buffer* out = cycle.out && cycle.stage ? pw_stream_dequeue_buffer(cycle.out) : nullptr;
    if (in && out)
        run(cycle, *in, *out);
    if (in)
        pw_stream_queue_buffer(cycle.in, in);
    if (out)
        pw_stream_queue_buffer(cycle.out, out);
    // The output runs in every cycle of the sink, with new sound for it or without.
    if (cycle.out)
        pw_stream_trigger_process(cycle.out);
}

void CardSink::run(Cycle& cycle, pw_buffer& in, pw_buffer& out)
{
    spa_data& to = out.buffer->datas[0];
    const std::uint32_t outStride = cycle.outChannels * sizeof(float);
    to.chunk->offset = 0;
    to.chunk->stride = static_cast<std::int32_t>(outStride);
    to.chunk->size = 0;
    const spa_data& from = in.buffer->datas[0];
    if (!from.data || !to.data)
        return;
    constexpr std::uint32_t inStride = kInChannels * sizeof(float);
    // Clamped in this order so the subtraction cannot wrap: with maxsize 8192, offset 4096 and
    // size 8192, 4096 bytes are left; an offset beyond the end leaves 0.
    const std::uint32_t offset = std::min(from.chunk->offset, from.maxsize);
    const std::uint32_t bytes = std::min(from.chunk->size, from.maxsize - offset);
    // Whole frames that fit both sides; further input is dropped. Those 4096 bytes are 512 stereo
    // frames of 8 bytes, but in 6 channels a frame takes 24, so 8192 bytes of output hold only
    // 341.
    const std::uint32_t frames = std::min(bytes / inStride, to.maxsize / outStride);
    cycle.stage->process(reinterpret_cast<const float*>(static_cast<const std::uint8_t*>(from.data) + offset),
                         static_cast<float*>(to.data), frames);
    to.chunk->size = frames * outStride;
}

void CardSink::inputStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error)
{
    auto& self = *static_cast<CardSink*>(data);
    switch (state) {
    // The stream pauses when the server has taken it and again when playing stops. registered_
    // tells the two apart, so Registered is sent once and that first pause resets nothing.
    case PW_STREAM_STATE_PAUSED:
        if (!self.registered_) {
            self.registered_ = true;
            self.listener_(Event::Registered, {});
            break;
        }
        // Nothing plays to the sink any more: what still rings is not heard when it plays again.
        self.runOnDataThread([&self] {
            if (self.cycle_.stage)
                self.cycle_.stage->reset();
        });
        break;
    case PW_STREAM_STATE_STREAMING:
        if (!self.registered_) {
            self.registered_ = true;
            self.listener_(Event::Registered, {});
        }
        break;
    case PW_STREAM_STATE_ERROR:
        self.listener_(Event::Trouble, describeError("the sink", error));
        break;
    case PW_STREAM_STATE_UNCONNECTED:
        self.listener_(Event::Failed, "the server disconnected the sink");
        break;
    case PW_STREAM_STATE_CONNECTING:
        break;
    }
}

void CardSink::outputStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error)
{
    auto& self = *static_cast<CardSink*>(data);
    if (state == PW_STREAM_STATE_ERROR)
        self.listener_(Event::Trouble, describeError("the output stream", error));
    else if (state == PW_STREAM_STATE_UNCONNECTED)
        self.listener_(Event::Failed, "the server disconnected the output stream");
}

// The latency downstream of the output is the sink's latency for its players, and the other way
// round: each stream passes on what the other learns.
void CardSink::forwardLatency(const spa_pod* param, pw_stream* to)
{
    spa_latency_info latency{};
    // The other stream keeps the latency it last had when there is no parameter, when it cannot be
    // parsed, or when the output is null after destroyOutput.
    if (!param || !to || spa_latency_parse(param, &latency) < 0)
        return;
    std::uint8_t memory[kParamBytes];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(memory, sizeof memory);
    const spa_pod* params[] = {spa_latency_build(&builder, SPA_PARAM_Latency, &latency)};
    pw_stream_update_params(to, params, 1);
}

void CardSink::inputParamChanged(void* data, std::uint32_t id, const spa_pod* param)
{
    if (id == SPA_PARAM_Latency)
        forwardLatency(param, static_cast<CardSink*>(data)->output_);
}

void CardSink::outputParamChanged(void* data, std::uint32_t id, const spa_pod* param)
{
    if (id == SPA_PARAM_Latency)
        forwardLatency(param, static_cast<CardSink*>(data)->input_);
}

} // namespace pwsink
