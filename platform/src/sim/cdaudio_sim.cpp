// The simulated CD drive. The simulated driver holds the drive (door, disc, a counter of changes)
// and answers {"op":"cd-status"} on its control channel; this side plays on a virtual clock: a
// play is a start address, an end address and the clock time it started, so the position is
// computed rather than stepped and a test's clock lands exactly on the end. Run by hand, the
// drive has a clock of its own that is brought up to the monotonic clock before every look, with
// a timer for the end of the play.
//
// One drive, many handles: the play belongs to the handle that started it and its notice goes to
// that handle's id. The drive is asked again on every status read and when a play ends, so a
// door opened or a disc changed from outside ends the play with Failure.

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>

#include <algorithm>
#include <deque>

#include <nlohmann/json.hpp>

#include "platform/cd_toc.h"
#include "platform/cdaudio.h"
#include "platform/control_channel.h"
#include "platform/unique_fd.h"
#include "platform/virtual_clock.h"

namespace platform {
namespace {

using nlohmann::json;
using Duration = VirtualClock::Duration;

struct DriveState {
    bool doorOpen = false;
    std::optional<cd::Toc> disc; // a disc that can be read
    std::uint64_t changes = 0;   // grows with every door movement and disc change

    bool ready() const { return !doorOpen && disc.has_value(); }
};

// The driver's answer, read as untrusted input: anything unexpected makes the disc unreadable.
std::optional<DriveState> askDrive(const std::filesystem::path& runtimeDir)
{
    auto line = controlExchange(runtimeDir, R"({"op":"cd-status"})");
    if (!line)
        return std::nullopt;
    const json reply = json::parse(*line, nullptr, false);
    if (!reply.is_object() || reply.value("ok", false) != true)
        return std::nullopt; // no driver, or its machine has no drive
    DriveState state;
    const auto door = reply.find("door");
    state.doorOpen = door == reply.end() || *door != "closed";
    const auto changes = reply.find("changes");
    if (changes != reply.end() && changes->is_number_unsigned())
        state.changes = changes->get<std::uint64_t>();
    const auto disc = reply.find("disc");
    if (disc == reply.end() || !disc->is_object())
        return state;
    const auto tracks = disc->find("tracks");
    if (tracks == disc->end() || !tracks->is_array() || tracks->size() > cd::kMaxTracks)
        return state;
    std::vector<std::uint32_t> frames;
    for (const json& t : *tracks) {
        if (!t.is_number_unsigned() || t.get<std::uint64_t>() > cd::kMaxAddress)
            return state;
        frames.push_back(t.get<std::uint32_t>());
    }
    state.disc = cd::Toc::fromLengths(frames);
    return state;
}

constexpr std::uint64_t kTicksPerSecond =
    std::chrono::duration_cast<Duration>(std::chrono::seconds(1)).count();

Duration durationOfFrames(std::uint32_t frames)
{
    // Rounded up: the position (rounded down) shows the last frame exactly when the time is up.
    return Duration((frames * kTicksPerSecond + cd::kFramesPerSecond - 1) / cd::kFramesPerSecond);
}

std::uint32_t framesOfDuration(Duration t)
{
    if (t <= Duration::zero())
        return 0;
    const auto frames = static_cast<std::uint64_t>(t.count()) * cd::kFramesPerSecond / kTicksPerSecond;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, cd::kMaxAddress));
}

void signal(int fd)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
}

void drain(int fd)
{
    std::uint64_t count = 0;
    [[maybe_unused]] auto n = ::read(fd, &count, sizeof count);
}

class SimCdAudio final : public CdAudio {
public:
    // Without a clock: real time.
    SimCdAudio(std::filesystem::path runtimeDir, VirtualClock* clock)
        : runtimeDir_(std::move(runtimeDir)), ownClock_(clock ? nullptr : std::make_unique<VirtualClock>()),
          clock_(clock ? *clock : *ownClock_), wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        listening_ = clock_.listen([this](Duration, Duration after) {
            if (motion_ == Motion::Playing && after >= endTime())
                signal(wake_.get());
        });
        if (!ownClock_)
            return;
        origin_ = std::chrono::steady_clock::now();
        timer_.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
        poll_.reset(::epoll_create1(EPOLL_CLOEXEC));
        // One descriptor for the owner: readable when notices wait or the play's end is due.
        for (int fd : {wake_.get(), timer_.get()}) {
            epoll_event watch{};
            watch.events = EPOLLIN;
            watch.data.fd = fd;
            ::epoll_ctl(poll_.get(), EPOLL_CTL_ADD, fd, &watch);
        }
    }

    std::unique_ptr<CdDevice> open() override;
    void setNoticeHandler(std::function<void(const CdCompletion&)> handler) override
    {
        handler_ = std::move(handler);
    }
    int noticeDescriptor() const override { return ownClock_ ? poll_.get() : wake_.get(); }
    std::size_t dispatchNotices() override;

    // --- the drive, used by the handles ---
    enum class Motion { Stopped, Playing, Paused };

    // Asks the driver; a door opened or a disc changed ends the play with Failure.
    std::optional<DriveState> refresh()
    {
        catchUp();
        auto drive = askDrive(runtimeDir_);
        if (owner_ && (!drive || !drive->ready() || drive->changes != changesAtPlay_))
            endPlay(CdNotice::Failure, address());
        checkEnd();
        return drive;
    }

    bool play(std::uint32_t owner, std::uint32_t from, std::uint32_t to)
    {
        auto drive = refresh();
        if (!drive || !drive->ready() || from > to)
            return false;
        if (owner_)
            endPlay(CdNotice::Superseded, address());
        owner_ = owner;
        changesAtPlay_ = drive->changes;
        start_ = from;
        end_ = to;
        started_ = clock_.now();
        motion_ = Motion::Playing;
        if (from == to)
            endPlay(CdNotice::Successful, to);
        updateTimer();
        return true;
    }

    bool pause()
    {
        auto drive = refresh();
        if (!drive || !drive->ready())
            return false;
        if (motion_ == Motion::Playing) {
            position_ = address();
            motion_ = Motion::Paused;
        }
        updateTimer();
        return true;
    }

    bool stop()
    {
        auto drive = refresh();
        if (!drive || !drive->ready())
            return false;
        if (owner_)
            endPlay(CdNotice::Aborted, address());
        return true;
    }

    // A handle goes: its play, if it has one, is aborted.
    void closed(std::uint32_t id)
    {
        if (owner_ == id)
            endPlay(CdNotice::Aborted, address());
    }

    std::optional<CdMode> mode()
    {
        auto drive = refresh();
        if (!drive)
            return std::nullopt;
        if (drive->doorOpen)
            return CdMode::Open;
        if (!drive->disc)
            return CdMode::NotReady;
        switch (motion_) {
        case Motion::Playing:
            return CdMode::Playing;
        case Motion::Paused:
            return CdMode::Paused;
        default:
            return CdMode::Stopped;
        }
    }

    // The current address, with the disc it lies on.
    std::optional<std::pair<std::uint32_t, cd::Toc>> where()
    {
        auto drive = refresh();
        if (!drive || !drive->ready())
            return std::nullopt;
        return std::pair{address(), *drive->disc};
    }

private:
    // Where the drive stands now.
    std::uint32_t address() const
    {
        if (motion_ != Motion::Playing)
            return position_;
        return std::min(end_, start_ + framesOfDuration(clock_.now() - started_));
    }

    Duration endTime() const { return started_ + durationOfFrames(end_ - start_); }

    // A play whose time is up ends successfully, whether or not anyone dispatched yet.
    void checkEnd()
    {
        if (motion_ == Motion::Playing && clock_.now() >= endTime())
            endPlay(CdNotice::Successful, end_);
    }

    void endPlay(CdNotice notice, std::uint32_t at)
    {
        if (owner_)
            due_.push_back({owner_, notice});
        owner_ = 0;
        position_ = at;
        motion_ = Motion::Stopped;
        updateTimer();
    }

    // Due notices wake the owner at once; a play's end wakes it through the clock (the
    // listener on a test's clock, the timer in real time).
    void updateTimer()
    {
        if (!due_.empty())
            signal(wake_.get());
        if (!ownClock_)
            return;
        itimerspec at{};
        if (motion_ == Motion::Playing) {
            const auto left = std::max(endTime() - clock_.now(), Duration(0));
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() + 1;
            at.it_value = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        }
        ::timerfd_settime(timer_.get(), 0, &at, nullptr);
    }

    // Real time: the own clock is brought up to the monotonic clock.
    void catchUp()
    {
        if (!ownClock_)
            return;
        const auto elapsed = std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - origin_);
        if (elapsed > clock_.now())
            clock_.advance(elapsed - clock_.now());
    }

    std::filesystem::path runtimeDir_;
    std::unique_ptr<VirtualClock> ownClock_; // real time only
    VirtualClock& clock_;
    UniqueFd wake_;  // readable while notices are due or the play's end passed
    UniqueFd timer_; // real time: the end of the play
    UniqueFd poll_;  // real time: wake_ and timer_ as one descriptor
    std::chrono::steady_clock::time_point origin_;
    std::function<void(const CdCompletion&)> handler_;
    std::deque<CdCompletion> due_;
    std::uint32_t nextId_ = 1;

    Motion motion_ = Motion::Stopped;
    std::uint32_t owner_ = 0; // id of the handle whose play's notice is pending; 0: none
    std::uint64_t changesAtPlay_ = 0;
    std::uint32_t position_ = 0; // while not playing
    std::uint32_t start_ = 0;
    std::uint32_t end_ = 0;
    Duration started_{0};
    VirtualClock::Subscription listening_; // last: goes before anything it looks at
};

class SimDevice final : public CdDevice {
public:
    SimDevice(SimCdAudio& drive, std::uint32_t id) : drive_(drive), id_(id) {}
    ~SimDevice() override { drive_.closed(id_); }

    std::uint32_t id() const override { return id_; }
    void setTimeFormat(CdTimeFormat format) override { format_ = format; }
    CdTimeFormat timeFormat() const override { return format_; }

    bool play(std::uint32_t from, std::uint32_t to) override
    {
        auto toc = disc();
        if (!toc)
            return false;
        auto a = addressOf(*toc, from);
        auto b = addressOf(*toc, to);
        return a && b && drive_.play(id_, *a, *b);
    }

    bool playTo(std::uint32_t to) override
    {
        auto here = drive_.where();
        if (!here)
            return false;
        auto b = addressOf(here->second, to);
        return b && drive_.play(id_, std::max(here->first, here->second.starts().front()), *b);
    }

    bool pause() override { return drive_.pause(); }
    bool stop() override { return drive_.stop(); }
    std::optional<CdMode> mode() override { return drive_.mode(); }

    std::optional<std::uint32_t> position() override
    {
        auto here = drive_.where();
        if (!here)
            return std::nullopt;
        return format_ == CdTimeFormat::Tmsf
                   ? here->second.tmsfOfAddress(here->first)
                   : cd::Toc::msfOfAddress(std::max(here->first, here->second.starts().front()));
    }

    std::optional<std::uint32_t> trackLength(std::uint32_t track) override
    {
        auto toc = disc();
        return toc ? toc->trackLength(track) : std::nullopt;
    }

    bool mediaPresent() override
    {
        auto drive = drive_.refresh();
        return drive && drive->ready();
    }

    std::optional<std::uint32_t> trackCount() override
    {
        auto toc = disc();
        return toc ? std::optional(toc->trackCount()) : std::nullopt;
    }

private:
    std::optional<cd::Toc> disc()
    {
        auto drive = drive_.refresh();
        return drive && drive->ready() ? drive->disc : std::nullopt;
    }

    std::optional<std::uint32_t> addressOf(const cd::Toc& toc, std::uint32_t point) const
    {
        return format_ == CdTimeFormat::Tmsf ? toc.addressOfTmsf(point) : toc.addressOfMsf(point);
    }

    SimCdAudio& drive_;
    std::uint32_t id_;
    CdTimeFormat format_ = CdTimeFormat::Msf;
};

std::unique_ptr<CdDevice> SimCdAudio::open()
{
    auto drive = askDrive(runtimeDir_);
    if (!drive || !drive->ready() || !wake_ || (ownClock_ && !poll_))
        return nullptr;
    if (nextId_ == 0)
        nextId_ = 1;
    return std::make_unique<SimDevice>(*this, nextId_++);
}

std::size_t SimCdAudio::dispatchNotices()
{
    catchUp();
    // The disc must still be the one the play started on for the play to have reached its end.
    if (motion_ == Motion::Playing && clock_.now() >= endTime())
        refresh();
    std::deque<CdCompletion> due;
    due.swap(due_);
    drain(wake_.get());
    if (ownClock_)
        drain(timer_.get());
    updateTimer();
    for (const CdCompletion& completion : due)
        if (handler_)
            handler_(completion);
    return due.size();
}

} // namespace

std::unique_ptr<CdAudio> makeSimulatedCdAudio(std::filesystem::path runtimeDir, VirtualClock& clock)
{
    return std::make_unique<SimCdAudio>(std::move(runtimeDir), &clock);
}

std::unique_ptr<CdAudio> makeSimulatedCdAudio(std::filesystem::path runtimeDir)
{
    return std::make_unique<SimCdAudio>(std::move(runtimeDir), nullptr);
}

} // namespace platform
