#pragma once
// The card as an output of the sound server, on one connection to it: the sink node
// "Ostrel AC97 Audio" (node.name ostrel_ac97, Audio/Sink, stereo FL FR) that players play to, and
// an output stream that plays what the card's effects make of it on to the default output.
//
// WHY TWO STREAMS (and not one pw_filter node with inputs and outputs): a filter node's output
// ports are nobody's to link, so we would have to find the default output, link to it ourselves
// and follow every change of it. A sink stream and an output stream are what the session manager
// already manages: players are linked to the sink like to any device, the output stream goes to
// the default output and moves when the default changes. The two share a node group (one driver
// runs both in the same cycle) and a link group (the session manager never links the output back
// into the sink, even when the sink is itself the default).
//
// THE CYCLE runs on the connection's data thread: the sink's process callback takes its input
// buffer and a buffer of the output stream, runs the effects from one into the other, hands both
// back and triggers the output stream (which is never scheduled by itself). Nothing else: no
// allocation, lock, log or system call of ours (the effects stage reads the driver's state from
// memory its watcher thread mapped); the stream calls are PipeWire's real-time ones, whose
// waking of the next node is how every node's cycle ends. The state the cycle uses (which
// streams, the effects, the output's channel count) changes only inside a blocking invoke on the
// data thread, so the main thread never changes it under a running cycle.
//
// Everything else (construction, channel changes, destruction) runs on the main loop's thread.

#include <pipewire/pipewire.h>

#include <cstdint>
#include <functional>
#include <string>

#include "dsp/effects_stage.h"

namespace pwsink {

class CardSink {
public:
    enum class Event {
        Registered, // the server has taken the sink: players can play to it
        Trouble,    // a stream reports an error but stays (no output to link to yet, say)
        Failed,     // a stream is gone: the server disconnected it, or it could not be made
    };
    using Listener = std::function<void(Event, const std::string& why)>;

    static constexpr const char* kNodeName = "ostrel_ac97";
    static constexpr const char* kDescription = "Ostrel AC97 Audio";

    // Publishes the sink on `core` and plays in `outChannels` channels (2, 4 or 6); `stage` is
    // prepared here and runs on `dataLoop`'s thread until the sink is destroyed. `listener` hears
    // of the sink's fate on the main loop.
    CardSink(pw_core* core, pw_data_loop* dataLoop, dsp::EffectsStage& stage, int outChannels,
             Listener listener);
    ~CardSink();
    CardSink(const CardSink&) = delete;
    CardSink& operator=(const CardSink&) = delete;

    // Empty when both streams were made and connected; otherwise why not.
    const std::string& error() const { return error_; }

    // Plays in `channels` channels (2, 4 or 6) from now on: the output stream is made again,
    // which leaves a gap of a few periods in the sound.
    void setOutputChannels(int channels);
    int outputChannels() const { return outChannels_; }

private:
    // What the cycle uses; written by the main thread only inside runOnDataThread.
    struct Cycle {
        pw_stream* in = nullptr;
        pw_stream* out = nullptr;
        dsp::EffectsStage* stage = nullptr;
        std::uint32_t outChannels = 2;
    };

    bool makeInput();
    bool makeOutput();
    bool connect(pw_stream* stream, int channels);
    void destroyOutput();
    template <typename Change> void runOnDataThread(Change change);

    static void process(void* data);
    static void run(Cycle& cycle, pw_buffer& in, pw_buffer& out);
    static void inputStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error);
    static void outputStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error);
    static void inputParamChanged(void* data, std::uint32_t id, const spa_pod* param);
    static void outputParamChanged(void* data, std::uint32_t id, const spa_pod* param);
    static void forwardLatency(const spa_pod* param, pw_stream* to);

    static const pw_stream_events kInputEvents;
    static const pw_stream_events kOutputEvents;

    pw_core* core_;
    pw_data_loop* dataLoop_;
    dsp::EffectsStage& stage_;
    Listener listener_;
    std::string group_;
    std::string error_;
    int outChannels_;
    bool registered_ = false;

    pw_stream* input_ = nullptr;
    spa_hook inputHook_{};
    pw_stream* output_ = nullptr;
    spa_hook outputHook_{};
    Cycle cycle_;
};

} // namespace pwsink
