// Wave output over an ALSA playback PCM.
//
// One worker thread per open device makes every ALSA call after the open: it takes the written
// buffers in order and hands their frames to the PCM in slices of at most one period, waiting
// for room at most a bounded time (so a reset or a pause is served promptly even when the
// device stops taking frames). It returns a buffer once the device has actually played it: the
// frames the device still holds (its delay) tell how far playback has got. When nothing is left
// to write, the worker starts a PCM that has not reached its start threshold yet (a sound
// shorter than the ring) and checks again, on a timer derived from the delay, until the rest
// has been heard.
//
// Not every device reports the end of playback: a sound-server PCM (PulseAudio, PipeWire) keeps
// running once its stream has run dry, its delay may stay a few frames above zero for good and
// its free space never reaches the ring size, and while its stream is not ready yet its delay
// is an error. So the position is trusted only while it moves: when neither playing nor writing
// has advanced for as long as the frames the device still claims to hold would take to play,
// plus two periods of slack, the device has played all it will, and everything given to it
// counts as heard. A delay error other than an underrun or a suspend is no news, not a failure.
//
// Speaker positions: the record's channel mask says which speaker each slot of a frame feeds,
// in the order front left, front right, centre, LFE, rear left, rear right, ... When the device
// reports a channel map that holds all of them, frames are rearranged to it (many devices put
// the rear pair before centre and LFE); otherwise they are passed through as they are.
#include <alsa/asoundlib.h>

#include "alsa_library.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "alsa_sample_format.h"
#include "platform/debug.h"
#include "platform/waveout.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kLatencyMicroseconds = 500000;
constexpr auto kLongestPoll = std::chrono::milliseconds(100);
// A position that stopped just short of a buffer's end is not asked again at once.
constexpr auto kShortestPoll = std::chrono::milliseconds(10);
// Periods a device may go without visible progress before it counts as stalled: positions
// move a period at a time on many devices.
constexpr unsigned kStallSlackPeriods = 2;

void alsaErrorToDebugOutput(const char* file, int line, const char* function, int, const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    char text[768];
    std::snprintf(text, sizeof text, "ALSA %s:%d (%s): %s\n", file, line, function, message);
    debug::output(text);
}

// ALSA prints its own diagnostics on standard error unless told otherwise; here they belong
// with the other trace lines.
void routeAlsaDiagnostics()
{
    static std::once_flag once;
    std::call_once(once, [] { alsa::loaded().lib_error_set_handler(&alsaErrorToDebugOutput); });
}

WaveOutError fromOpenError(int error)
{
    switch (-error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return WaveOutError::BadDeviceId;
    case EBUSY:
        return WaveOutError::Allocated;
    case ENOMEM:
        return WaveOutError::NoMemory;
    case EINVAL:
        return WaveOutError::BadFormat;
    default:
        return WaveOutError::Error;
    }
}

bool playable(const WaveFormatExtensible& f)
{
    const bool pcm =
        f.formatTag == kWaveFormatPcm || (f.formatTag == kWaveFormatExtensible && f.subFormat == kSubtypePcm);
    return pcm && f.channels >= 1 && f.channels <= 32 && f.samplesPerSec > 0 &&
           alsaSampleFormat(f.bitsPerSample) && f.blockAlign == f.channels * f.bitsPerSample / 8;
}

// Speaker positions of the mask bits, in bit order.
constexpr unsigned kPositionOfMaskBit[] = {
    SND_CHMAP_FL,  SND_CHMAP_FR,  SND_CHMAP_FC, SND_CHMAP_LFE, SND_CHMAP_RL, SND_CHMAP_RR,
    SND_CHMAP_FLC, SND_CHMAP_FRC, SND_CHMAP_RC, SND_CHMAP_SL,  SND_CHMAP_SR,
};

// route[source slot] = device channel; empty when frames go through unchanged.
std::vector<unsigned> channelRoute(snd_pcm_t* pcm, const WaveFormatExtensible& f)
{
    if (f.formatTag != kWaveFormatExtensible)
        return {};
    std::vector<unsigned> positions;
    for (unsigned bit = 0; bit < std::size(kPositionOfMaskBit); ++bit) {
        if (f.channelMask & (1u << bit))
            positions.push_back(kPositionOfMaskBit[bit]);
    }
    if (positions.size() != f.channels)
        return {};
    snd_pcm_chmap_t* map = alsa::loaded().pcm_get_chmap(pcm);
    if (!map)
        return {};
    std::vector<unsigned> route;
    if (map->channels == f.channels) {
        for (unsigned position : positions) {
            const unsigned* found = std::find(map->pos, map->pos + map->channels, position);
            if (found == map->pos + map->channels)
                break;
            route.push_back(unsigned(found - map->pos));
        }
    }
    std::free(map);
    bool identity = route.size() == positions.size();
    for (unsigned i = 0; identity && i < route.size(); ++i)
        identity = route[i] == i;
    return route.size() == positions.size() && !identity ? route : std::vector<unsigned>{};
}

struct DeviceShape {
    unsigned frameBytes = 0;
    unsigned sampleBytes = 0;
    unsigned rate = 0;
    snd_pcm_uframes_t period = 0;
    bool canPause = false;
    std::vector<unsigned> route;
};

class AlsaWaveOut final : public WaveOut {
public:
    AlsaWaveOut(snd_pcm_t* pcm, DeviceShape shape, WaveOutCallback callback)
        : pcm_(pcm), shape_(std::move(shape)), callback_(std::move(callback))
    {
        worker_ = std::thread([this] { run(); });
    }

    ~AlsaWaveOut() override
    {
        if (!closed_) {
            closing_ = true; // buffers given back now are not taken again
            reset();
            close();
        }
    }

    WaveOutError prepare(WaveHeader& h) override
    {
        if (closed_)
            return WaveOutError::InvalidHandle;
        if (!h.data && h.bufferLength > 0)
            return WaveOutError::InvalidParam;
        h.flags |= kWaveHeaderPrepared;
        return WaveOutError::Ok;
    }

    WaveOutError unprepare(WaveHeader& h) override
    {
        if (closed_)
            return WaveOutError::InvalidHandle;
        if (h.flags & kWaveHeaderInQueue)
            return WaveOutError::StillPlaying;
        h.flags &= ~kWaveHeaderPrepared;
        return WaveOutError::Ok;
    }

    WaveOutError write(WaveHeader& h) override
    {
        if (closed_ || closing_)
            return WaveOutError::InvalidHandle;
        const std::uint32_t flags = h.flags;
        if (!(flags & kWaveHeaderPrepared))
            return WaveOutError::Unprepared;
        if (flags & kWaveHeaderInQueue)
            return WaveOutError::StillPlaying;
        if (h.bufferLength % shape_.frameBytes != 0 || (!h.data && h.bufferLength > 0))
            return WaveOutError::InvalidParam;
        h.flags = (flags & ~kWaveHeaderDone) | kWaveHeaderInQueue;
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(&h);
            ++outstanding_;
        }
        wake_.notify_all();
        return WaveOutError::Ok;
    }

    WaveOutError pause() override { return setPaused(true); }
    WaveOutError restart() override { return setPaused(false); }

    WaveOutError reset() override
    {
        if (closed_)
            return WaveOutError::InvalidHandle;
        if (onWorker())
            return WaveOutError::Error;
        std::unique_lock lock(mutex_);
        const std::uint64_t ticket = ++resetRequested_;
        wake_.notify_all();
        resetServed_.wait(lock, [&] { return resetDone_ >= ticket; });
        return WaveOutError::Ok;
    }

    WaveOutError close() override
    {
        if (closed_)
            return WaveOutError::InvalidHandle;
        if (onWorker())
            return WaveOutError::Error;
        {
            std::lock_guard lock(mutex_);
            if (outstanding_ > 0)
                return WaveOutError::StillPlaying;
            quit_ = true;
        }
        wake_.notify_all();
        worker_.join();
        alsa::loaded().pcm_close(pcm_);
        closed_ = true;
        return WaveOutError::Ok;
    }

private:
    struct Played {
        WaveHeader* header;
        std::uint64_t endFrame; // device frame count at which its last frame has been heard
    };

    bool onWorker() const { return std::this_thread::get_id() == worker_.get_id(); }

    WaveOutError setPaused(bool paused)
    {
        if (closed_)
            return WaveOutError::InvalidHandle;
        {
            std::lock_guard lock(mutex_);
            paused_ = paused;
        }
        wake_.notify_all();
        return WaveOutError::Ok;
    }

    // Something the worker must react to (called with the mutex held).
    bool hasWork() const
    {
        return resetRequested_ != resetDone_ || quit_ || paused_ != pauseApplied_ ||
               (!paused_ && (current_ || !queue_.empty()));
    }

    void run();
    void serveReset(std::unique_lock<std::mutex>& lock);
    void writeSome(std::vector<WaveHeader*>& heard);
    std::optional<std::chrono::milliseconds> collectHeard(std::vector<WaveHeader*>& heard);
    std::optional<std::uint64_t> framesPlayed();
    std::optional<std::chrono::milliseconds> watchForStall(std::uint64_t played,
                                                           std::vector<WaveHeader*>& heard);
    void recoverFrom(int error, std::vector<WaveHeader*>& heard);
    void restartStallWatch();
    std::chrono::milliseconds framesToTime(std::uint64_t frames) const;
    void applyPause(bool paused);
    void startIfWaiting();
    void everythingHeard(std::vector<WaveHeader*>& heard);
    void giveBack(const std::vector<WaveHeader*>& headers);
    const std::byte* framesForDevice(const std::byte* frames, snd_pcm_uframes_t count);

    snd_pcm_t* pcm_;
    const DeviceShape shape_;
    const WaveOutCallback callback_;
    std::thread worker_;
    std::atomic<bool> closed_{false};
    std::atomic<bool> closing_{false};

    // Shared with the owner thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable resetServed_;
    std::deque<WaveHeader*> queue_;
    std::size_t outstanding_ = 0;
    bool paused_ = false;
    bool quit_ = false;
    std::uint64_t resetRequested_ = 0;
    std::uint64_t resetDone_ = 0;

    // The worker's own.
    bool pauseApplied_ = false; // read by hasWork() under the mutex, written by the worker only
    WaveHeader* current_ = nullptr;
    std::uint32_t currentOffset_ = 0;
    std::deque<Played> playing_;
    std::uint64_t framesWritten_ = 0;
    bool pausedInDevice_ = false;
    bool failed_ = false;
    // Stall watch: the furthest the device has got (frames played plus frames written, which
    // only grows between restarts) and when it last got further.
    std::uint64_t progress_ = 0;
    std::uint64_t lastPlayed_ = 0;
    Clock::time_point progressAt_ = Clock::now();
    std::vector<std::byte> scratch_;
};

void AlsaWaveOut::run()
{
    callback_(WaveOutMessage::Opened, nullptr);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (resetRequested_ != resetDone_) {
            serveReset(lock);
            continue;
        }
        if (quit_)
            break;
        if (paused_ != pauseApplied_) {
            const bool paused = paused_;
            lock.unlock();
            applyPause(paused);
            lock.lock();
            continue;
        }
        if (!paused_ && !current_ && !queue_.empty()) {
            current_ = queue_.front();
            queue_.pop_front();
            currentOffset_ = 0;
        }
        const bool writing = !paused_ && current_;
        const bool paused = paused_;
        lock.unlock();

        std::vector<WaveHeader*> heard;
        if (writing)
            writeSome(heard);
        else if (!paused)
            startIfWaiting();
        const auto nextCheck = paused ? std::nullopt : collectHeard(heard);
        giveBack(heard);

        lock.lock();
        if (writing || hasWork())
            continue;
        if (nextCheck)
            wake_.wait_for(lock, *nextCheck, [&] { return hasWork(); });
        else
            wake_.wait(lock, [&] { return hasWork(); });
    }
    lock.unlock();
    callback_(WaveOutMessage::Closed, nullptr);
}

void AlsaWaveOut::serveReset(std::unique_lock<std::mutex>& lock)
{
    const std::uint64_t ticket = resetRequested_;
    std::vector<WaveHeader*> back;
    for (const Played& p : playing_)
        back.push_back(p.header);
    if (current_)
        back.push_back(current_);
    back.insert(back.end(), queue_.begin(), queue_.end());
    playing_.clear();
    queue_.clear();
    current_ = nullptr;
    lock.unlock();

    alsa::loaded().pcm_drop(pcm_);
    alsa::loaded().pcm_prepare(pcm_);
    framesWritten_ = 0;
    pausedInDevice_ = false;
    restartStallWatch();
    giveBack(back);

    lock.lock();
    resetDone_ = ticket;
    resetServed_.notify_all();
}

void AlsaWaveOut::giveBack(const std::vector<WaveHeader*>& headers)
{
    for (WaveHeader* h : headers) {
        {
            std::lock_guard lock(mutex_);
            --outstanding_;
        }
        h->flags = (h->flags & ~kWaveHeaderInQueue) | kWaveHeaderDone;
        callback_(WaveOutMessage::Done, h);
    }
}

const std::byte* AlsaWaveOut::framesForDevice(const std::byte* frames, snd_pcm_uframes_t count)
{
    if (shape_.route.empty())
        return frames;
    const std::size_t bytes = count * shape_.frameBytes;
    scratch_.assign(bytes, std::byte{0});
    for (snd_pcm_uframes_t f = 0; f < count; ++f) {
        const std::byte* from = frames + f * shape_.frameBytes;
        std::byte* to = scratch_.data() + f * shape_.frameBytes;
        for (std::size_t slot = 0; slot < shape_.route.size(); ++slot)
            std::memcpy(to + shape_.route[slot] * shape_.sampleBytes, from + slot * shape_.sampleBytes,
                        shape_.sampleBytes);
    }
    return scratch_.data();
}

void AlsaWaveOut::writeSome(std::vector<WaveHeader*>& heard)
{
    if (failed_) {
        // A device that broke plays nothing more; buffers still come back so owners can finish.
        everythingHeard(heard);
        heard.push_back(current_);
        current_ = nullptr;
        return;
    }
    const std::uint32_t left = current_->bufferLength - currentOffset_;
    snd_pcm_sframes_t count =
        snd_pcm_sframes_t(std::min<snd_pcm_uframes_t>(left / shape_.frameBytes, shape_.period));
    if (count > 0) {
        snd_pcm_sframes_t room = alsa::loaded().pcm_avail_update(pcm_);
        if (room >= 0 && room < count) {
            // A full ring that has not started yet would never make room.
            if (alsa::loaded().pcm_state(pcm_) == SND_PCM_STATE_PREPARED)
                alsa::loaded().pcm_start(pcm_);
            const int ready = alsa::loaded().pcm_wait(pcm_, int(kLongestPoll.count()));
            if (ready == 0)
                return; // no room yet: the loop serves requests and watches for a stall meanwhile
            room = ready < 0 ? ready : alsa::loaded().pcm_avail_update(pcm_);
        }
        if (room < 0) {
            recoverFrom(int(room), heard);
            return;
        }
        count = std::min(count, room);
    }
    if (count > 0) {
        const std::byte* frames = framesForDevice(current_->data + currentOffset_, snd_pcm_uframes_t(count));
        const snd_pcm_sframes_t written = alsa::loaded().pcm_writei(pcm_, frames, snd_pcm_uframes_t(count));
        if (written < 0) {
            if (written != -EAGAIN)
                recoverFrom(int(written), heard);
            return;
        }
        currentOffset_ += std::uint32_t(written) * shape_.frameBytes;
        framesWritten_ += std::uint64_t(written);
    }
    if (currentOffset_ >= current_->bufferLength) {
        playing_.push_back({current_, framesWritten_});
        current_ = nullptr;
    }
}

// An underrun or a suspend (or a device that broke): what was written has been heard, or is
// lost; the device starts over.
void AlsaWaveOut::recoverFrom(int error, std::vector<WaveHeader*>& heard)
{
    everythingHeard(heard);
    if (failed_ || alsa::loaded().pcm_recover(pcm_, error, 1) < 0)
        failed_ = true;
}

void AlsaWaveOut::everythingHeard(std::vector<WaveHeader*>& heard)
{
    for (const Played& p : playing_)
        heard.push_back(p.header);
    playing_.clear();
    framesWritten_ = 0;
    restartStallWatch();
}

void AlsaWaveOut::restartStallWatch()
{
    progress_ = 0;
    lastPlayed_ = 0;
    progressAt_ = Clock::now();
}

std::chrono::milliseconds AlsaWaveOut::framesToTime(std::uint64_t frames) const
{
    return std::chrono::milliseconds(frames * 1000 / shape_.rate + 1);
}

// Frames of framesWritten_ the device has played; nothing when it cannot tell right now (its
// position is then taken as unchanged).
std::optional<std::uint64_t> AlsaWaveOut::framesPlayed()
{
    switch (alsa::loaded().pcm_state(pcm_)) {
    case SND_PCM_STATE_PREPARED:
        return 0; // not started: nothing has played (a sound-server PCM has no delay yet)
    case SND_PCM_STATE_RUNNING:
    case SND_PCM_STATE_DRAINING:
        break;
    default:
        return std::nullopt;
    }
    snd_pcm_sframes_t delay = 0;
    if (alsa::loaded().pcm_delay(pcm_, &delay) < 0)
        return std::nullopt;
    const std::uint64_t pending = std::uint64_t(std::max<snd_pcm_sframes_t>(delay, 0));
    return framesWritten_ > pending ? framesWritten_ - pending : 0;
}

std::optional<std::chrono::milliseconds> AlsaWaveOut::collectHeard(std::vector<WaveHeader*>& heard)
{
    if (playing_.empty())
        return std::nullopt;
    const snd_pcm_state_t state = failed_ ? SND_PCM_STATE_DISCONNECTED : alsa::loaded().pcm_state(pcm_);
    if (state == SND_PCM_STATE_XRUN || state == SND_PCM_STATE_SUSPENDED ||
        state == SND_PCM_STATE_DISCONNECTED) {
        // The device ran dry, was suspended or went away: everything given to it has been played.
        recoverFrom(state == SND_PCM_STATE_SUSPENDED ? -ESTRPIPE
                    : state == SND_PCM_STATE_XRUN    ? -EPIPE
                                                     : -ENODEV,
                    heard);
        return std::nullopt;
    }
    const std::uint64_t played = framesPlayed().value_or(lastPlayed_);
    lastPlayed_ = played;
    while (!playing_.empty() && playing_.front().endFrame <= played) {
        heard.push_back(playing_.front().header);
        playing_.pop_front();
    }
    if (playing_.empty())
        return std::nullopt;
    const auto untilStall = watchForStall(played, heard);
    if (!untilStall)
        return std::nullopt;
    const auto untilNextEnd = framesToTime(playing_.front().endFrame - played);
    return std::min({std::max(untilNextEnd, std::chrono::milliseconds(kShortestPoll)), *untilStall,
                     std::chrono::milliseconds(kLongestPoll)});
}

// Time left before the device counts as stalled, or nothing when it has just been found so
// (its buffers are then in `heard` and the device starts over).
std::optional<std::chrono::milliseconds> AlsaWaveOut::watchForStall(std::uint64_t played,
                                                                    std::vector<WaveHeader*>& heard)
{
    const Clock::time_point now = Clock::now();
    if (played + framesWritten_ > progress_) {
        progress_ = played + framesWritten_;
        progressAt_ = now;
    }
    const std::uint64_t claimed = framesWritten_ - std::min(played, framesWritten_);
    const auto allowed = framesToTime(claimed + kStallSlackPeriods * shape_.period);
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - progressAt_);
    if (idle < allowed)
        return allowed - idle;
    // What it still claims to hold would have played by now: it will not play it any more.
    everythingHeard(heard);
    alsa::loaded().pcm_drop(pcm_);
    alsa::loaded().pcm_prepare(pcm_);
    return std::nullopt;
}

void AlsaWaveOut::startIfWaiting()
{
    // Out of data before the start threshold was reached: let what is there play.
    if (!failed_ && !playing_.empty() && alsa::loaded().pcm_state(pcm_) == SND_PCM_STATE_PREPARED)
        alsa::loaded().pcm_start(pcm_);
}

void AlsaWaveOut::applyPause(bool paused)
{
    if (paused && shape_.canPause && alsa::loaded().pcm_state(pcm_) == SND_PCM_STATE_RUNNING)
        pausedInDevice_ = alsa::loaded().pcm_pause(pcm_, 1) == 0;
    else if (!paused && pausedInDevice_) {
        alsa::loaded().pcm_pause(pcm_, 0);
        pausedInDevice_ = false;
    }
    if (!paused)
        progressAt_ = Clock::now(); // time spent paused is not a stall
    // Without pause support the worker only stops feeding; the device plays out what it holds.
    std::lock_guard lock(mutex_);
    pauseApplied_ = paused;
}

class AlsaWaveOutService final : public WaveOutService {
public:
    explicit AlsaWaveOutService(std::string device) : device_(std::move(device)) {}

    Opened open(const WaveFormatExtensible& format, WaveOutCallback callback) override
    {
        if (!alsa::library())
            return {fromOpenError(-ENODEV), nullptr}; // no ALSA on this machine: no device either
        routeAlsaDiagnostics();
        if (!playable(format))
            return {WaveOutError::BadFormat, nullptr};
        snd_pcm_t* pcm = nullptr;
        int error = alsa::loaded().pcm_open(&pcm, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
        if (error < 0)
            return {fromOpenError(error), nullptr};
        error = alsa::loaded().pcm_set_params(pcm, *alsaSampleFormat(format.bitsPerSample),
                                              SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                                              format.samplesPerSec, 1, kLatencyMicroseconds);
        snd_pcm_uframes_t ring = 0;
        DeviceShape shape;
        if (error == 0)
            error = alsa::loaded().pcm_get_params(pcm, &ring, &shape.period);
        if (error < 0) {
            alsa::loaded().pcm_close(pcm);
            return {fromOpenError(error), nullptr};
        }
        shape.sampleBytes = format.bitsPerSample / 8u;
        shape.frameBytes = format.blockAlign;
        shape.rate = format.samplesPerSec;
        shape.period = std::max<snd_pcm_uframes_t>(shape.period, 1);
        snd_pcm_hw_params_t* params = nullptr;
        if (alsa::loaded().pcm_hw_params_malloc(&params) == 0) {
            shape.canPause = alsa::loaded().pcm_hw_params_current(pcm, params) == 0 &&
                             alsa::loaded().pcm_hw_params_can_pause(params);
            alsa::loaded().pcm_hw_params_free(params);
        }
        shape.route = channelRoute(pcm, format);
        return {WaveOutError::Ok, std::make_unique<AlsaWaveOut>(pcm, std::move(shape), std::move(callback))};
    }

private:
    std::string device_;
};

} // namespace

std::unique_ptr<WaveOutService> makeAlsaWaveOutService(std::string device)
{
    return std::make_unique<AlsaWaveOutService>(std::move(device));
}

} // namespace platform
