#include "server_link.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace pwsink {

const pw_core_events ServerLink::kCoreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = onCoreError;
    return events;
}();

ServerLink::ServerLink(pw_loop* loop, dsp::EffectsStage& stage) : loop_(loop), stage_(stage)
{
    // client-rt.conf: the data thread asks for real-time priority, as audio clients do.
    context_ = pw_context_new(loop_, pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    timer_ = pw_loop_add_timer(loop_, onTimer, this);
}

ServerLink::~ServerLink()
{
    drop();
    if (timer_)
        pw_loop_destroy_source(loop_, timer_);
    if (context_)
        pw_context_destroy(context_);
}

void ServerLink::start()
{
    if (!connect())
        arm(backoff_.next());
}

void ServerLink::setOutputChannels(int channels)
{
    channels_ = channels;
    if (sink_ && !dropPending_)
        sink_->setOutputChannels(channels);
}

bool ServerLink::connect()
{
    core_ = pw_context_connect(context_, nullptr, 0);
    if (!core_) {
        if (!waitingSaid_) {
            std::cerr << "ostrel-sink: waiting for the sound server (" << std::strerror(errno) << ")\n";
            waitingSaid_ = true;
        }
        return false;
    }
    pw_core_add_listener(core_, &coreHook_, &kCoreEvents, this);
    sink_ = std::make_unique<CardSink>(
        core_, pw_context_get_data_loop(context_), stage_, channels_,
        [this](CardSink::Event event, const std::string& why) { sinkEvent(event, why); });
    if (!sink_->error().empty()) {
        std::cerr << "ostrel-sink: " << sink_->error() << '\n';
        drop();
        return false;
    }
    return true;
}

void ServerLink::drop()
{
    dropPending_ = false;
    sink_.reset();
    if (core_) {
        spa_hook_remove(&coreHook_);
        pw_core_disconnect(core_);
        core_ = nullptr;
    }
}

void ServerLink::lost(const std::string& why)
{
    if (dropPending_ || !core_)
        return;
    std::cerr << "ostrel-sink: lost the sound server (" << why << "); reconnecting\n";
    waitingSaid_ = false;
    // Not here: this runs inside a callback of the connection being let go.
    dropPending_ = true;
    arm(std::chrono::nanoseconds(1));
}

void ServerLink::arm(std::chrono::nanoseconds wait)
{
    timespec value{static_cast<time_t>(wait.count() / 1000000000),
                   static_cast<long>(wait.count() % 1000000000)};
    pw_loop_update_timer(loop_, timer_, &value, nullptr, false);
}

void ServerLink::onTimer(void* data, std::uint64_t)
{
    auto& self = *static_cast<ServerLink*>(data);
    if (self.dropPending_) {
        self.drop();
        self.arm(self.backoff_.next());
        return;
    }
    if (!self.core_ && !self.connect())
        self.arm(self.backoff_.next());
}

void ServerLink::sinkEvent(CardSink::Event event, const std::string& why)
{
    switch (event) {
    case CardSink::Event::Registered:
        backoff_.reset();
        waitingSaid_ = false;
        std::cerr << "ostrel-sink: playing as \"" << CardSink::kDescription << "\" (" << CardSink::kNodeName
                  << ")\n";
        break;
    case CardSink::Event::Trouble:
        // The session manager says so of an output stream it has nothing to link to yet, and
        // links it once it has: the stream stays, and so does the connection.
        std::cerr << "ostrel-sink: " << why << '\n';
        break;
    case CardSink::Event::Failed:
        lost(why);
        break;
    }
}

void ServerLink::onCoreError(void* data, std::uint32_t id, int, int res, const char* message)
{
    // Errors about single objects come to their streams; one about the core is the connection's.
    if (id != PW_ID_CORE)
        return;
    std::string why = std::strerror(-res);
    if (message && *message)
        why += std::string(": ") + message;
    static_cast<ServerLink*>(data)->lost(why);
}

} // namespace pwsink
