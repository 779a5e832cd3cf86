// The audio CD as the transport and the playlist see it: open the drive, play a track range,
// pause, resume, skip and seek. The drive service is not connected yet: no device ever opens, so
// CD entries stay silent and take the "no device" branches of every operation, as they do on a
// machine without a drive.

#include "platform/media.h"
#include "vorlane_view.h"

namespace tumbel {

bool CVorlaneView::OpenCdDevice()
{
    return state_.m_wCdDevice != 0;
}
bool CVorlaneView::IsCdPlaying()
{
    return false;
}
void CVorlaneView::PlayCdTrack(int, double) {}
void CVorlaneView::ResumeCdTrack(int, double) {}
void CVorlaneView::PauseCd() {}
void CVorlaneView::StopCdDevice() {}
void CVorlaneView::SkipCd(int, int, double) {}
void CVorlaneView::SeekCdToFraction(double) {}
double CVorlaneView::GetCdTrackLength(int)
{
    return 0;
}

void CVorlaneView::CloseCdDevice()
{
    state_.m_wCdDevice = 0;
    state_.m_bCdPaused = false;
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
