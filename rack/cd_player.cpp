// The audio CD as the transport and the playlist see it: the one playback device, opened on first
// need in track-time format and kept open across tracks, and the track, skip and seek arithmetic
// on packed TMSF and MSF values. The end of a track arrives as a completion notice; only a
// successful one of the device we hold advances the playlist (a replaced play reports itself
// superseded, a stop aborted).

#include "cd_track_path.h"
#include "platform/cd_time.h"
#include "platform/cdaudio.h"
#include "platform/media.h"
#include "ui/fd_notifier.h"
#include "vorlane_view.h"

namespace tumbel {

namespace {
std::uint8_t byteOf(std::uint32_t value, int index)
{
    return static_cast<std::uint8_t>(value >> (8 * index));
}
std::uint32_t lengthBits(double length)
{
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(length));
}
std::uint32_t endPoint(int track, double length)
{
    return platform::cd::trackEnd(static_cast<std::uint8_t>(track), lengthBits(length));
}
std::uint32_t tmsf(int track, int minutes, int seconds)
{
    return static_cast<std::uint32_t>(track & 0xFF) | static_cast<std::uint32_t>(minutes & 0xFF) << 8 |
           static_cast<std::uint32_t>(seconds & 0xFF) << 16;
}
} // namespace

void CVorlaneView::InitCdPlayer()
{
    platform::CdAudio& cd = services_.cd;
    cd.setNoticeHandler([this](const platform::CdCompletion& c) {
        OnCdCompletion(c.device, c.notice == platform::CdNotice::Successful);
    });
    auto* notifier = new ui::FdNotifier(cd.noticeDescriptor(), [&cd] { cd.dispatchNotices(); });
    cdHookup_ = std::shared_ptr<void>(notifier, [&cd](void* p) {
        delete static_cast<ui::FdNotifier*>(p);
        cd.setNoticeHandler({});
    });
}

void CVorlaneView::OnCdCompletion(std::uint32_t device, bool successful)
{
    if (successful && device != 0 && device == state_.m_wCdDevice)
        OnEntryFinished();
}

bool CVorlaneView::OpenCdDevice()
{
    if (state_.m_wCdDevice != 0)
        return true;
    cdDevice_ = services_.cd.open();
    if (!cdDevice_) {
        state_.m_wCdDevice = 0;
        return false;
    }
    state_.m_wCdDevice = cdDevice_->id();
    cdDevice_->setTimeFormat(platform::CdTimeFormat::Tmsf);
    return true;
}

void CVorlaneView::CloseCdDevice()
{
    if (state_.m_wCdDevice != 0 && cdDevice_) {
        cdDevice_->stop();
        cdDevice_.reset();
    }
    state_.m_wCdDevice = 0;
    state_.m_bCdPaused = false;
}

bool CVorlaneView::IsCdPlaying()
{
    return cdDevice_ && cdDevice_->mode().value_or(platform::CdMode::NotReady) == platform::CdMode::Playing;
}

void CVorlaneView::PlayCdTrack(int track, double length)
{
    if (cdDevice_)
        cdDevice_->play(tmsf(track, 0, 0), endPoint(track, length));
}

void CVorlaneView::ResumeCdTrack(int track, double length)
{
    if (cdDevice_)
        cdDevice_->playTo(endPoint(track, length));
}

void CVorlaneView::PlayCdFrom(int track, int minutes, int seconds, double length)
{
    if (cdDevice_)
        cdDevice_->play(tmsf(track, minutes, seconds), endPoint(track, length));
}

void CVorlaneView::PauseCd()
{
    if (cdDevice_)
        cdDevice_->pause();
}

void CVorlaneView::StopCdDevice()
{
    if (cdDevice_)
        cdDevice_->stop();
}

std::uint32_t CVorlaneView::GetCdPosition()
{
    return cdDevice_ ? cdDevice_->position().value_or(0) : 0;
}

double CVorlaneView::GetCdTrackLength(int track)
{
    if (!cdDevice_ || track <= 0)
        return 0;
    return cdDevice_->trackLength(static_cast<std::uint32_t>(track)).value_or(0);
}

int CVorlaneView::GetCdPlayedSeconds()
{
    if (state_.m_wCdDevice == 0)
        return 0;
    const std::uint32_t p = GetCdPosition();
    return byteOf(p, 1) * 60 + byteOf(p, 2);
}

// Twenty seconds on or back, by whole seconds; the frames of the position are dropped. A step
// past the end starts the play at the end point, which completes at once and moves the list on.
void CVorlaneView::SkipCd(int direction, int track, double length)
{
    if (state_.m_wCdDevice == 0 || !IsCdPlaying())
        return;
    const std::uint32_t p = GetCdPosition();
    int m = byteOf(p, 1);
    int s = byteOf(p, 2);
    const std::uint32_t l = lengthBits(length);
    const int lm = byteOf(l, 0);
    const int ls = byteOf(l, 1);
    if (direction > 0) {
        s += 20;
        if (s >= 60) {
            s -= 60;
            ++m;
        }
        if (m > lm || (m == lm && s >= ls)) {
            m = lm;
            s = ls;
        }
    } else if (s < 20 && m == 0) {
        s = 0;
    } else {
        s -= 20;
        if (s < 0) {
            s += 60;
            --m;
        }
    }
    PlayCdFrom(track, m, s, length);
}

void CVorlaneView::SeekCdToFraction(double fraction)
{
    const PlaylistEntry e = CurrentEntry();
    const std::uint32_t l = lengthBits(e.length);
    const int total = byteOf(l, 0) * 60 + byteOf(l, 1);
    const double t = total * fraction;
    PlayCdFrom(TrackNumberFromPath(e.path), static_cast<int>(t / 60), static_cast<int>(t) % 60, e.length);
}

// The CD plays through the mixer's CD line, which follows the rack's volume and mute.
void CVorlaneView::SyncCdLine()
{
    if (RackMixer* m = rackMixer()) {
        m->SyncCdLineVolume(services_.player.volume());
        m->SyncCdLineMute(services_.player.mute());
    }
}

} // namespace tumbel
