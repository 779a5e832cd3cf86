// ostrel-sink: the sound card's effects as an output of the sound server (PipeWire). Publishes
// the sink "Ostrel AC97 Audio", runs the card's effects engine on everything played to it,
// following the driver's state, and plays the result on the default output (card_sink.h); stays
// up across the driver and the sound server going away and coming back (server_link.h).
//
// Threads: the main loop (connection, streams, the channel mode), PipeWire's data thread (the
// sound: card_sink.h) and the effects' state watcher (dsp/state_follower.h). SIGTERM and SIGINT
// are taken by the main loop, blocked everywhere else: they end the program cleanly.

#include <pipewire/pipewire.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <string_view>
#include <vector>

#include "channel_mode.h"
#include "dsp/effects_stage.h"
#include "options.h"
#include "server_link.h"

namespace {

// How often the card's channel mode is looked at: a speaker change is followed within this.
constexpr std::chrono::milliseconds kModeInterval{250};

struct Program {
    pw_main_loop* mainLoop;
    pwsink::ServerLink& link;
    pwsink::ChannelMode& mode;
    bool stereo;

    void followMode() { link.setOutputChannels(stereo ? 2 : mode.current()); }
};

void quit(void* data, int)
{
    pw_main_loop_quit(static_cast<Program*>(data)->mainLoop);
}

void modeTimer(void* data, std::uint64_t)
{
    static_cast<Program*>(data)->followMode();
}

int run(const pwsink::Options& options)
{
    pw_main_loop* mainLoop = pw_main_loop_new(nullptr);
    if (!mainLoop) {
        std::cerr << "ostrel-sink: cannot make a main loop\n";
        return 1;
    }
    pw_loop* loop = pw_main_loop_get_loop(mainLoop);
    int status = 0;
    {
        dsp::EffectsStage stage(options.runtimeDir);
        pwsink::ChannelMode mode(options.runtimeDir);
        pwsink::ServerLink link(loop, stage);
        Program program{mainLoop, link, mode, options.stereo};
        spa_source* term = pw_loop_add_signal(loop, SIGTERM, quit, &program);
        spa_source* interrupt = pw_loop_add_signal(loop, SIGINT, quit, &program);
        spa_source* modeWatch = pw_loop_add_timer(loop, modeTimer, &program);
        if (!link.valid() || !term || !interrupt || !modeWatch) {
            std::cerr << "ostrel-sink: cannot set up the PipeWire client\n";
            status = 1;
        } else {
            program.followMode();
            link.start();
            timespec interval{0, std::chrono::nanoseconds(kModeInterval).count()};
            pw_loop_update_timer(loop, modeWatch, &interval, &interval, false);
            pw_main_loop_run(mainLoop);
        }
        for (spa_source* source : {term, interrupt, modeWatch})
            if (source)
                pw_loop_destroy_source(loop, source);
    }
    pw_main_loop_destroy(mainLoop);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    const auto options =
        pwsink::parseArguments(std::vector<std::string_view>(argv + 1, argv + argc), exitCode);
    if (!options)
        return exitCode;

    // Blocked before any thread starts, so every thread inherits the mask and the main loop's
    // signal sources are the only ones to take them.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    pw_init(&argc, &argv);
    const int status = run(*options);
    pw_deinit();
    return status;
}
