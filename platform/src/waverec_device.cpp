// The order of steps of the wave recording operations, common to every backend.
#include "waverec_device.h"

namespace platform::waverec {

WaveRecError Device::open()
{
    // Opening again discards the earlier recording. The mode becomes Stopped only in the last
    // step, so a failure on the way leaves the device NotOpen.
    close();
    if (const WaveRecError error = checkDevice(); error != WaveRecError::Ok)
        return error;
    std::error_code why;
    spool_ = Spool::create(why);
    if (!spool_)
        return WaveRecError::SpoolError;
    format_ = WaveRecFormat{};
    position_ = 0;
    mode_ = WaveRecMode::Stopped;
    return WaveRecError::Ok;
}

void Device::close()
{
    if (mode_ == WaveRecMode::NotOpen)
        return;
    // The backend may still be using the spool, so it has to be halted before the spool is
    // destroyed. This also runs when already Stopped, so halt() must accept having nothing to end.
    halt();
    spool_.reset();
    position_ = 0;
    mode_ = WaveRecMode::NotOpen;
}

void Device::refresh()
{
    if (mode_ != WaveRecMode::Recording && mode_ != WaveRecMode::Playing)
        return;
    const Progress now = progress();
    if (!now.running)
        endActivity();
}

// Called while recording or playing: halts the backend and keeps where it got to.
void Device::endActivity()
{
    // Halting comes first because the backend may still append or play its last frames while it
    // ends. For playback, progress() must go on giving the byte reached after halt(), and mode_
    // must keep its old value until the position is taken.
    halt();
    position_ = mode_ == WaveRecMode::Recording ? spool_->size() : progress().playedTo;
    mode_ = WaveRecMode::Stopped;
}

WaveRecError Device::stop()
{
    refresh();
    if (mode_ == WaveRecMode::NotOpen)
        return WaveRecError::NotOpen;
    if (mode_ != WaveRecMode::Stopped)
        endActivity();
    return WaveRecError::Ok;
}

WaveRecError Device::setFormat(const WaveRecFormat& format)
{
    // NotOpen is the only error stop() returns, so it can be passed on as such. Recording or
    // playback ends even if the format is then rejected.
    if (stop() != WaveRecError::Ok)
        return WaveRecError::NotOpen;
    if (!format.valid())
        return WaveRecError::BadFormat;
    if (format == format_)
        return WaveRecError::Ok;
    // The saved file describes all of its sound with one format.
    if (spool_->size() > 0)
        return WaveRecError::NotEmpty;
    format_ = format;
    return WaveRecError::Ok;
}

WaveRecError Device::seekToStart()
{
    if (stop() != WaveRecError::Ok)
        return WaveRecError::NotOpen;
    position_ = 0;
    return WaveRecError::Ok;
}

WaveRecError Device::seekToEnd()
{
    if (stop() != WaveRecError::Ok)
        return WaveRecError::NotOpen;
    // The size is read after stop(), so it includes frames that arrived while capture was ending.
    position_ = spool_->size();
    return WaveRecError::Ok;
}

WaveRecError Device::record()
{
    refresh();
    if (mode_ == WaveRecMode::NotOpen)
        return WaveRecError::NotOpen;
    if (mode_ == WaveRecMode::Recording)
        return WaveRecError::Ok;
    if (mode_ == WaveRecMode::Playing)
        endActivity();
    // Capture adds to the end of the spool wherever position_ stands, so seeking back does not
    // overwrite earlier sound.
    if (const WaveRecError error = startCapture(*spool_, format_); error != WaveRecError::Ok)
        return error;
    mode_ = WaveRecMode::Recording;
    return WaveRecError::Ok;
}

WaveRecError Device::play()
{
    if (stop() != WaveRecError::Ok)
        return WaveRecError::NotOpen;
    // With nothing left to play this succeeds and the mode stays Stopped. That is also the case
    // after playback has run to the end, until seekToStart() is called.
    if (position_ >= spool_->size())
        return WaveRecError::Ok;
    if (const WaveRecError error = startPlayback(*spool_, format_, position_); error != WaveRecError::Ok)
        return error;
    mode_ = WaveRecMode::Playing;
    return WaveRecError::Ok;
}

WaveRecError Device::save(const std::filesystem::path& file, std::error_code& why)
{
    refresh();
    why.clear();
    if (mode_ == WaveRecMode::NotOpen)
        return WaveRecError::NotOpen;
    // Frames still arriving would leave the header behind the data; playback may go on.
    if (mode_ == WaveRecMode::Recording)
        endActivity();
    why = spool_->saveAs(file, format_);
    return why ? WaveRecError::SaveError : WaveRecError::Ok;
}

std::uint64_t Device::positionBytes()
{
    refresh();
    switch (mode_) {
    case WaveRecMode::NotOpen:
        return 0;
    case WaveRecMode::Recording:
        return spool_->size();
    case WaveRecMode::Playing:
        return progress().playedTo;
    case WaveRecMode::Stopped:
        break;
    }
    return position_;
}

std::uint64_t Device::toMs(std::uint64_t bytes) const
{
    // An incomplete frame is dropped and the result rounds down. At 44100 Hz with 4-byte frames,
    // 264600 bytes are 66150 frames: 1000 ms for the whole second plus 500 ms for the other 22050
    // frames.
    const std::uint64_t frames = bytes / format_.blockAlign;
    // Whole seconds first, so that hours of frames times 1000 cannot overflow.
    return frames / format_.samplesPerSec * 1000 +
           frames % format_.samplesPerSec * 1000 / format_.samplesPerSec;
}

std::uint64_t Device::positionMs()
{
    return toMs(positionBytes());
}

std::uint64_t Device::lengthMs()
{
    return toMs(recordedBytes());
}

std::uint64_t Device::recordedBytes()
{
    refresh();
    return spool_ ? spool_->size() : 0;
}

WaveRecMode Device::mode()
{
    refresh();
    return mode_;
}

bool Device::waitForPositionMs(std::uint64_t ms, std::chrono::milliseconds timeout)
{
    refresh();
    if (mode_ == WaveRecMode::NotOpen)
        return false;
    const WaveRecMode running = mode_;
    // The conditions handed to waitUntil ask progress() directly; refresh() could call halt() from
    // inside the backend's own wait.
    const auto reached = [&] {
        const std::uint64_t bytes = running == WaveRecMode::Recording ? spool_->size() : progress().playedTo;
        return toMs(bytes) >= ms;
    };
    if (running == WaveRecMode::Stopped)
        return toMs(position_) >= ms;
    waitUntil([&] { return reached() || !progress().running; }, timeout);
    // Asked once more because the wait also ends on a timeout or when the activity stops: waiting
    // for 2000 ms in a 1500 ms playback returns false.
    return reached();
}

bool Device::waitUntilStopped(std::chrono::milliseconds timeout)
{
    refresh();
    if (mode_ == WaveRecMode::Recording || mode_ == WaveRecMode::Playing)
        waitUntil([&] { return !progress().running; }, timeout);
    // mode() refreshes, so an activity that ended during the wait is reaped here and its position
    // kept. After a timeout it is still running and the answer is false.
    return mode() != WaveRecMode::Recording && mode() != WaveRecMode::Playing;
}

} // namespace platform::waverec
