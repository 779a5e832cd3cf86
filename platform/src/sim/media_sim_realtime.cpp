// The simulated player for running the programs by hand: the virtual clock is moved along with
// the steady clock, so files "play" in real time without any sound output.

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "../media_backends.h"
#include "platform/unique_fd.h"
#include "platform/virtual_clock.h"

namespace platform::media_detail {
namespace {

// A tenth of a second, so a playing picture gets about ten frames a second.
constexpr long kTickNanoseconds = 100'000'000;

// Wraps the simulated player and supplies the time it lacks. Calls that read or change the
// position or play state catch the clock up first; plain settings are passed straight through.
class RealTimeSimMediaPlayer final : public MediaPlayer {
public:
    RealTimeSimMediaPlayer()
        : inner_(createSimMediaPlayer(clock_)),
          timer_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
          poll_(::epoll_create1(EPOLL_CLOEXEC)), last_(std::chrono::steady_clock::now())
    {
        // The first value is the interval, the second the first expiry; a zero expiry would leave
        // the timer disarmed. It runs on whether or not anything plays.
        const itimerspec every{{0, kTickNanoseconds}, {0, kTickNanoseconds}};
        ::timerfd_settime(timer_.get(), 0, &every, nullptr);
        // One descriptor for the owner: readable when the player has events or the tick is due.
        for (int fd : {inner_->eventDescriptor(), timer_.get()}) {
            epoll_event watch{};
            // Level-triggered: the descriptor stays readable until the source behind it is
            // drained, which is why dispatchEvents reads the timer.
            watch.events = EPOLLIN;
            watch.data.fd = fd;
            ::epoll_ctl(poll_.get(), EPOLL_CTL_ADD, fd, &watch);
        }
    }

    void setFileName(const std::string& path) override
    {
        // Time not yet counted belongs to the old file; otherwise the next catch-up would add it
        // to the new one.
        catchUp();
        inner_->setFileName(path);
    }
    std::string fileName() const override { return inner_->fileName(); }
    void setAutoStart(bool on) override { inner_->setAutoStart(on); }
    bool autoStart() const override { return inner_->autoStart(); }
    double currentPosition() const override
    {
        // Even this const read may carry the player past its end and queue events; their handlers
        // still wait for dispatchEvents.
        catchUp();
        return inner_->currentPosition();
    }
    void setCurrentPosition(double seconds) override
    {
        // Without this, a seek to 5 made 80 ms after the last catch-up would soon read 5.08.
        catchUp();
        inner_->setCurrentPosition(seconds);
    }
    double duration() const override { return inner_->duration(); }
    int playState() const override
    {
        catchUp();
        return inner_->playState();
    }
    int volume() const override { return inner_->volume(); }
    void setVolume(int hundredthsOfDb) override { inner_->setVolume(hundredthsOfDb); }
    bool mute() const override { return inner_->mute(); }
    void setMute(bool on) override { inner_->setMute(on); }
    int imageSourceWidth() const override { return inner_->imageSourceWidth(); }
    void play() override
    {
        // Time spent paused or stopped passes before the state changes, so it is not counted as
        // played.
        catchUp();
        inner_->play();
    }
    void pause() override
    {
        catchUp();
        // Counts the time played up to this moment, which would otherwise be lost once the state
        // is paused.
        inner_->pause();
    }
    void stop() override
    {
        catchUp();
        inner_->stop();
    }
    void setEndOfStreamHandler(std::function<void(std::int32_t)> handler) override
    {
        inner_->setEndOfStreamHandler(std::move(handler));
    }
    void setPlayStateHandler(std::function<void(int, int)> handler) override
    {
        inner_->setPlayStateHandler(std::move(handler));
    }
    void setVideoFrameHandler(std::function<void(const VideoFrame&)> handler) override
    {
        inner_->setVideoFrameHandler(std::move(handler));
    }
    int eventDescriptor() const override { return poll_.get(); }
    void dispatchEvents() override
    {
        std::uint64_t expirations = 0;
        // Only clears the timer's readiness. The count is not needed, since catchUp measures
        // elapsed time itself and late or missed ticks lose nothing. The timer is non-blocking, so
        // a wake-up for events alone does not hang here.
        [[maybe_unused]] ssize_t got = ::read(timer_.get(), &expirations, sizeof expirations);
        // Comes before the inner dispatch so that an end reached just now is reported in this same
        // call.
        catchUp();
        inner_->dispatchEvents();
    }

private:
    // Moves the virtual clock to the steady clock, in whole milliseconds; the remainder carries.
    void catchUp() const
    {
        using namespace std::chrono;
        const auto now = steady_clock::now();
        const auto step = duration_cast<milliseconds>(now - last_);
        // Moves by the step, not to now: calls 0.6 ms apart advance 0 and then 1 ms, with 0.2 ms
        // left over.
        last_ += step;
        clock_.advance(step);
    }

    // Declared before inner_, which subscribes to it: built first, destroyed later. Mutable
    // because const getters catch up too.
    mutable VirtualClock clock_;
    std::unique_ptr<MediaPlayer> inner_;
    UniqueFd timer_;
    UniqueFd poll_;
    mutable std::chrono::steady_clock::time_point last_;
};

} // namespace

std::unique_ptr<MediaPlayer> createRealTimeSimMediaPlayer()
{
    return std::make_unique<RealTimeSimMediaPlayer>();
}

} // namespace platform::media_detail
