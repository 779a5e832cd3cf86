#pragma once
// The connection to the sound server and the card's sink on it, kept up for as long as the
// program runs: when the server cannot be reached, or goes away (its connection fails, or it
// drops the sink), everything of the old connection is let go and a new one is tried after a
// wait that grows from 100 ms to 5 s (backoff.h) and starts short again once the server has
// taken the sink. The effects stage outlives the connections: it keeps following the driver.
//
// Runs on the main loop's thread; reports what happens on standard error, once per change.

#include <pipewire/pipewire.h>

#include <memory>
#include <string>

#include "backoff.h"
#include "card_sink.h"
#include "dsp/effects_stage.h"

namespace pwsink {

class ServerLink {
public:
    ServerLink(pw_loop* loop, dsp::EffectsStage& stage);
    ~ServerLink();
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    // False when not even a client context can be made (out of memory, no PipeWire libraries).
    bool valid() const { return context_ && timer_; }

    // Connects now, or tries again later.
    void start();
    // The sink plays in `channels` channels from now on, across reconnections too.
    void setOutputChannels(int channels);

private:
    bool connect();
    void drop();
    void lost(const std::string& why);
    void arm(std::chrono::nanoseconds wait);
    void sinkEvent(CardSink::Event event, const std::string& why);

    static void onTimer(void* data, std::uint64_t expirations);
    static void onCoreError(void* data, std::uint32_t id, int seq, int res, const char* message);

    static const pw_core_events kCoreEvents;

    pw_loop* loop_;
    dsp::EffectsStage& stage_;
    pw_context* context_ = nullptr;
    spa_source* timer_ = nullptr;
    pw_core* core_ = nullptr;
    spa_hook coreHook_{};
    std::unique_ptr<CardSink> sink_;
    Backoff backoff_;
    int channels_ = 2;
    bool dropPending_ = false; // the connection failed: let it go at the next timer
    bool waitingSaid_ = false; // "waiting for the server" said since the last connection
};

} // namespace pwsink
