// The wave recording device over ALSA.
//
// Capture: a thread of its own reads one period at a time from the capture PCM (waiting for
// data at most 100 ms at a time, so stop is seen soon even on a silent device) and appends the
// frames to the spool. An overrun loses
// what the device dropped and carries on; a device that breaks ends the recording with what it
// holds.
//
// Playback goes through the wave output service (waveout.h): a ring of short buffers is filled
// from the spool and written; each buffer that comes back played moves the position on and is
// filled again with what follows, until the spool is played out.
#include <alsa/asoundlib.h>

#include "alsa_library.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "../waverec_device.h"
#include "alsa_sample_format.h"
#include "platform/waveout.h"

namespace platform {
namespace {

constexpr unsigned kCaptureLatencyMicroseconds = 100000;
constexpr int kCaptureWaitMs = 100;
constexpr unsigned kPlaybackBuffers = 16;
constexpr unsigned kPlaybackBufferMs = 50;

WaveFormatExtensible playbackFormat(const WaveRecFormat& f)
{
    WaveFormatExtensible out;
    out.formatTag = kWaveFormatPcm;
    out.channels = f.channels;
    out.samplesPerSec = f.samplesPerSec;
    out.avgBytesPerSec = f.avgBytesPerSec;
    out.blockAlign = f.blockAlign;
    out.bitsPerSample = f.bitsPerSample;
    return out;
}

class AlsaRecorder final : public waverec::Device {
public:
    AlsaRecorder(std::string captureDevice, std::string playbackDevice)
        : captureDevice_(std::move(captureDevice)), playbackDevice_(std::move(playbackDevice))
    {
    }
    ~AlsaRecorder() override { close(); }

protected:
    WaveRecError checkDevice() override
    {
        // Non-blocking, so a device held by someone else answers at once instead of hanging.
        snd_pcm_t* pcm = nullptr;
        if (!alsa::library() || alsa::loaded().pcm_open(&pcm, captureDevice_.c_str(), SND_PCM_STREAM_CAPTURE,
                                                        SND_PCM_NONBLOCK) < 0)
            return WaveRecError::NoDevice;
        alsa::loaded().pcm_close(pcm);
        return WaveRecError::Ok;
    }

    WaveRecError startCapture(waverec::Spool& spool, const WaveRecFormat& format) override
    {
        snd_pcm_t* pcm = nullptr;
        if (!alsa::library() || alsa::loaded().pcm_open(&pcm, captureDevice_.c_str(), SND_PCM_STREAM_CAPTURE,
                                                        SND_PCM_NONBLOCK) < 0)
            return WaveRecError::NoDevice;
        snd_pcm_uframes_t ring = 0;
        snd_pcm_uframes_t period = 0;
        if (alsa::loaded().pcm_set_params(pcm, *alsaSampleFormat(format.bitsPerSample),
                                          SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                                          format.samplesPerSec, 1, kCaptureLatencyMicroseconds) < 0 ||
            alsa::loaded().pcm_get_params(pcm, &ring, &period) < 0) {
            alsa::loaded().pcm_close(pcm);
            return WaveRecError::NoDevice;
        }
        stopping_ = false;
        running_ = true;
        capture_ = std::thread([this, pcm, &spool, format, period] {
            capture(pcm, spool, format, std::max<snd_pcm_uframes_t>(period, 1));
        });
        return WaveRecError::Ok;
    }

    WaveRecError startPlayback(const waverec::Spool& spool, const WaveRecFormat& format,
                               std::uint64_t from) override
    {
        playback_ = &spool;
        nextRead_ = from;
        playedTo_ = from;
        stopping_ = false;
        const std::size_t bufferBytes =
            std::max<std::size_t>(1, format.samplesPerSec * kPlaybackBufferMs / 1000) * format.blockAlign;
        buffers_ = std::vector<Buffer>(kPlaybackBuffers);
        for (std::size_t i = 0; i < buffers_.size(); ++i) {
            buffers_[i].bytes.resize(bufferBytes);
            buffers_[i].header.user = i;
        }
        busy_ = 0;
        auto opened = makeAlsaWaveOutService(playbackDevice_)
                          ->open(playbackFormat(format), [this](WaveOutMessage m, WaveHeader* h) {
                              if (m == WaveOutMessage::Done)
                                  played(*h);
                          });
        if (opened.error != WaveOutError::Ok)
            return WaveRecError::NoDevice;
        out_ = std::move(opened.device);
        running_ = true;
        // The first buffers may come back (and be filled again on the output's worker) while the
        // later ones are still being filled here; fill() takes the mutex for that.
        for (Buffer& b : buffers_) {
            out_->prepare(b.header);
            if (!fill(b))
                break;
        }
        std::lock_guard lock(mutex_);
        if (busy_ == 0 && running_)
            finish();
        return WaveRecError::Ok;
    }

    void halt() override
    {
        stopping_ = true;
        if (capture_.joinable())
            capture_.join();
        if (out_) {
            out_->reset();
            for (Buffer& b : buffers_)
                out_->unprepare(b.header);
            out_->close();
            out_.reset();
        }
        running_ = false;
    }

    Progress progress() override { return {running_.load(), playedTo_.load()}; }

    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, done);
    }

private:
    struct Buffer {
        std::vector<std::byte> bytes;
        WaveHeader header;
    };

    void capture(snd_pcm_t* pcm, waverec::Spool& spool, WaveRecFormat format, snd_pcm_uframes_t period)
    {
        std::vector<std::byte> frames(period * format.blockAlign);
        alsa::loaded().pcm_start(pcm);
        while (!stopping_) {
            // A bounded wait, so that stop is seen even when the device delivers nothing.
            const int ready = alsa::loaded().pcm_wait(pcm, kCaptureWaitMs);
            if (ready == 0)
                continue;
            const snd_pcm_sframes_t got =
                ready < 0 ? ready : alsa::loaded().pcm_readi(pcm, frames.data(), period);
            if (got == -EAGAIN)
                continue;
            if (got < 0) {
                // An overrun: the frames the device dropped are lost, the recording goes on.
                if (alsa::loaded().pcm_recover(pcm, int(got), 1) < 0)
                    break;
                alsa::loaded().pcm_start(
                    pcm); // recovered streams are only prepared; waiting alone never starts them
                continue;
            }
            const std::uint64_t room =
                (kMaxRecordingBytes - spool.size()) / format.blockAlign * format.blockAlign;
            const std::size_t bytes =
                std::size_t(std::min<std::uint64_t>(std::uint64_t(got) * format.blockAlign, room));
            if (bytes > 0 && spool.append(std::span(frames).first(bytes)))
                break;
            notify();
            if (bytes < std::uint64_t(got) * format.blockAlign)
                break; // as long as a wave file can be
        }
        alsa::loaded().pcm_drop(pcm);
        alsa::loaded().pcm_close(pcm);
        std::lock_guard lock(mutex_);
        running_ = false;
        changed_.notify_all();
    }

    // Fills `b` with what follows in the spool and writes it; false at the end of the sound.
    // The output's write only queues (its callbacks never run inside it), so it is safe to call
    // with the mutex held.
    bool fill(Buffer& b)
    {
        std::lock_guard lock(mutex_);
        const std::size_t got = playback_->read(nextRead_, b.bytes);
        if (got == 0)
            return false;
        b.header.data = b.bytes.data();
        b.header.bufferLength = std::uint32_t(got);
        if (out_->write(b.header) != WaveOutError::Ok)
            return false;
        nextRead_ += got;
        ++busy_;
        return true;
    }

    // A buffer has been heard (or handed back by a reset). Runs on the output's worker.
    void played(WaveHeader& h)
    {
        if (!stopping_) {
            playedTo_ += h.bufferLength;
            fill(buffers_[h.user]);
        }
        std::lock_guard lock(mutex_);
        --busy_;
        if (busy_ == 0 && !stopping_)
            finish();
        changed_.notify_all();
    }

    // The whole sound has been heard (called with the mutex held).
    void finish()
    {
        playedTo_ = playback_->size();
        running_ = false;
        changed_.notify_all();
    }

    void notify()
    {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

    const std::string captureDevice_;
    const std::string playbackDevice_;

    std::atomic<bool> stopping_{false};
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    std::condition_variable changed_;

    std::thread capture_;

    std::unique_ptr<WaveOut> out_;
    const waverec::Spool* playback_ = nullptr;
    std::vector<Buffer> buffers_;
    std::uint64_t nextRead_ = 0; // under mutex_
    std::atomic<std::uint64_t> playedTo_{0};
    unsigned busy_ = 0; // buffers written and not yet back, under mutex_
};

} // namespace

std::unique_ptr<WaveRecorder> makeAlsaWaveRecorder(std::string captureDevice, std::string playbackDevice)
{
    return std::make_unique<AlsaRecorder>(std::move(captureDevice), std::move(playbackDevice));
}

} // namespace platform
