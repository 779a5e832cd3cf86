// Playback transport: what Play, Pause, Stop, Previous, Next, Forward, Backward, Mute, the volume
// slider, the seek bar and a double-click do, and the automatic step at the end of an entry. Each
// operation takes the CD road (the entry is a CD-track path, played by the CD device) or the media
// road (any other entry, played by the visible player). The play state of the player is read once
// at the start of a command and the command decides on that value.

#include <algorithm>
#include <cstdlib>

#include "cd_track_path.h"
#include "platform/media.h"
#include "ui/fd_notifier.h"
#include "video_view.h"
#include "vorlane_view.h"

namespace tumbel {

namespace ps = platform::play_state;

namespace {
// The seek bar's 260 pixels start 20 pixels into the panel.
double seekFraction(int x)
{
    // The clamp keeps a pointer beyond either end at that end: x 20 or less gives 0, x 150 gives
    // 130/260 = 0.5, x 280 or more gives 1.
    return std::clamp(x - 20, 0, 260) * (1.0 / 260);
}
} // namespace

void CVorlaneView::InitPlayback()
{
    auto* video = new VideoView(this);
    video_ = video;
    services_.player.setVideoFrameHandler(
        [video](const platform::VideoFrame& frame) { video->showFrame(frame); });
    services_.player.setEndOfStreamHandler([this](std::int32_t) { OnEntryFinished(); });
    services_.player.setPlayStateHandler([](int, int) {});
    InitCdPlayer();
    platform::MediaPlayer& player = services_.player;
    auto* notifier = new ui::FdNotifier(player.eventDescriptor(), [&player] { player.dispatchEvents(); });
    // The player outlives the panel: its handlers must not call into a panel that is gone.
    playerHookup_ = std::shared_ptr<void>(notifier, [&player](void* p) {
        // The notifier goes first, so no further event is dispatched through it while the
        // handlers, which hold pointers to the panel and its video view, are being cleared.
        delete static_cast<ui::FdNotifier*>(p);
        player.setEndOfStreamHandler({});
        player.setPlayStateHandler({});
        player.setVideoFrameHandler({});
    });
}

QWidget* CVorlaneView::videoWindow() const
{
    return video_;
}

void CVorlaneView::ShowVideoIfAny()
{
    // The width is that of whatever the player holds now, so callers set the file name before
    // calling this.
    if (services_.player.imageSourceWidth() != 0) {
        if (video_)
            video_->show();
        state_.m_bVideoHidden = false;
    } else {
        HideVideo();
    }
}

void CVorlaneView::HideVideo()
{
    if (video_)
        video_->hide();
    state_.m_bVideoHidden = true;
}

int CVorlaneView::ShuffleDraw() const
{
    const int n = static_cast<int>(state_.m_playlist.size());
    for (;;) {
        // The list must not be empty: with n 0 every draw would be rejected and the loop would
        // never end. The top draw, 32767, scales to n itself, one past the last index, and is
        // drawn again.
        const int r = static_cast<int>(static_cast<float>(std::rand() % 32768) * (1.0f / 32767) * n);
        if (r >= n)
            continue;
        // A shuffle step never repeats the current entry, except in a list of one, where nothing
        // else could be drawn.
        if (n > 1 && r == state_.m_nCurrent)
            continue;
        return r;
    }
}

PlaylistEntry CVorlaneView::CurrentEntry() const
{
    const RackState& s = state_;
    // With an empty list the loose file and its length stand in, so callers get an entry either
    // way.
    if (s.m_playlist.empty())
        return {s.m_strLooseFile, s.m_dLooseLength};
    const int last = static_cast<int>(s.m_playlist.size()) - 1;
    return s.m_playlist[static_cast<std::size_t>(std::clamp(s.m_nCurrent, 0, last))];
}

void CVorlaneView::TakeUpEntry(int index)
{
    // Commands choose their road by this flag, so it must be set again whenever m_nCurrent moves
    // to another entry. The index is not checked here; callers pass one inside the list.
    state_.m_bCdCurrent = IsCdTrackPath(state_.m_playlist[static_cast<std::size_t>(index)].path);
}

void CVorlaneView::CdStart(int index, bool automatic, bool stopFirst)
{
    const PlaylistEntry& e = state_.m_playlist[static_cast<std::size_t>(index)];
    OpenCdDevice();
    SyncCdLine();
    if (!automatic)
        services_.player.stop();
    HideVideo();
    // Opening may leave no device. The track is then not played, but the player has already been
    // stopped (unless the step is automatic), the video hidden, and the pause flag is still
    // cleared below.
    if (state_.m_wCdDevice != 0) {
        if (stopFirst)
            StopCdDevice();
        PlayCdTrack(TrackNumberFromPath(e.path), e.length);
    }
    state_.m_bCdPaused = false;
}

void CVorlaneView::MediaStart(int index, bool automatic)
{
    // An automatic step leaves an open drive as it is; a step by the user closes it before the
    // file starts.
    if (!automatic && state_.m_wCdDevice != 0)
        CloseCdDevice();
    services_.player.setFileName(state_.m_playlist[static_cast<std::size_t>(index)].path);
    ShowVideoIfAny();
}

void CVorlaneView::PlayCommand()
{
    RackState& s = state_;
    const int n = static_cast<int>(s.m_playlist.size());
    if (n == 0)
        return;
    const int playState = services_.player.playState();
    TakeUpEntry(s.m_nCurrent);
    // Each road has its own sign of something to resume: the CD its pause flag, the player its
    // state. Only when there is none may shuffle pick another entry below.
    const bool resume =
        s.m_bCdCurrent ? s.m_bCdPaused : (playState == ps::kPlaying || playState == ps::kPaused);
    if (!resume) {
        if (s.m_bCdCurrent && s.m_wCdDevice != 0 && IsCdPlaying())
            return;
        if (s.m_nRepeatMode == kShuffle) {
            const int r = static_cast<int>(static_cast<float>(std::rand() % 32768) * (1.0f / 32767) * n);
            // Unlike ShuffleDraw this may pick the current entry again, and it caps the top draw
            // at n - 1 instead of drawing anew. m_bRestart then makes the media road load the
            // drawn file rather than continue the one already loaded.
            s.m_nCurrent = std::min(r, n - 1);
            s.m_bRestart = true;
        }
    }
    // Taken again because shuffle may have moved to an entry of the other road.
    TakeUpEntry(s.m_nCurrent);
    const PlaylistEntry& e = s.m_playlist[static_cast<std::size_t>(s.m_nCurrent)];
    if (s.m_bCdCurrent) {
        SyncCdLine();
        services_.player.stop();
        HideVideo();
        if (!OpenCdDevice()) {
            s.m_bCdPaused = false;
            return;
        }
        if (IsCdPlaying())
            return;
        // The flag was set by PauseCommand; it is cleared once used, so a later Play does not
        // resume a second time.
        if (s.m_bCdPaused) {
            ResumeCdTrack(TrackNumberFromPath(e.path), e.length);
            s.m_bCdPaused = false;
            return;
        }
        PlayCdTrack(TrackNumberFromPath(e.path), e.length);
        return;
    }
    if (s.m_wCdDevice != 0)
        CloseCdDevice();
    s.m_bCdPaused = false;
    if (playState == ps::kPlaying)
        return;
    // A stopped or paused player still holds its file, so play() is enough. A pending restart, or
    // any other state, loads the entry by name.
    if (!s.m_bRestart && (playState == ps::kStopped || playState == ps::kPaused)) {
        ShowVideoIfAny();
        services_.player.play();
        return;
    }
    services_.player.setFileName(e.path);
    ShowVideoIfAny();
    s.m_bRestart = false;
}

void CVorlaneView::PauseCommand()
{
    if (state_.m_bCdCurrent) {
        if (state_.m_wCdDevice != 0)
            PauseCd();
        state_.m_bCdPaused = true;
    } else if (services_.player.playState() == ps::kPlaying) {
        services_.player.pause();
    }
}

void CVorlaneView::StopCommand()
{
    if (state_.m_bCdCurrent) {
        if (state_.m_wCdDevice != 0)
            CloseCdDevice();
        // Clearing the flag makes the next Play start the track afresh instead of resuming it.
        state_.m_bCdPaused = false;
        return;
    }
    services_.player.stop();
    // m_bRestart is left alone, so without shuffle the next Play continues the loaded file from
    // this position, its start.
    services_.player.setCurrentPosition(0);
    if (state_.m_playlist.empty())
        HideVideo();
}

void CVorlaneView::ToggleMute()
{
    services_.player.setMute(!services_.player.mute());
    if (state_.m_bCdCurrent) {
        // The mixer gets the value read back from the player after the toggle, which keeps the CD
        // line equal to it.
        if (RackMixer* m = rackMixer())
            m->SyncCdLineMute(services_.player.mute());
    }
}

void CVorlaneView::PreviousCommand()
{
    RackState& s = state_;
    const int n = static_cast<int>(s.m_playlist.size());
    if (n == 0)
        return;
    // Wraps at the top: in a list of five, entry 0 steps back to 4.
    StepTo(s.m_nRepeatMode == kShuffle ? ShuffleDraw() : (s.m_nCurrent == 0 ? n - 1 : s.m_nCurrent - 1));
}

void CVorlaneView::NextCommand()
{
    RackState& s = state_;
    const int n = static_cast<int>(s.m_playlist.size());
    if (n == 0)
        return;
    StepTo(s.m_nRepeatMode == kShuffle ? ShuffleDraw() : (s.m_nCurrent + 1 == n ? 0 : s.m_nCurrent + 1));
}

// Previous and Next: the entry becomes current and the list's top, and starts on its road.
void CVorlaneView::StepTo(int index)
{
    RackState& s = state_;
    s.m_nCurrent = s.m_nListTop = index;
    TakeUpEntry(index);
    if (s.m_bCdCurrent)
        CdStart(index, false, true);
    else
        MediaStart(index, false);
}

void CVorlaneView::ForwardCommand()
{
    if (state_.m_bCdCurrent) {
        const PlaylistEntry e = CurrentEntry();
        SkipCd(+1, TrackNumberFromPath(e.path), e.length);
        return;
    }
    const double d = services_.player.duration();
    // A step is a tenth of the duration, capped at the end: with a duration of 200, position 190
    // would become 210 and is set to 200. BackwardCommand mirrors this with 0 as its floor.
    services_.player.setCurrentPosition(std::min(services_.player.currentPosition() + d * 0.1, d));
}

void CVorlaneView::BackwardCommand()
{
    if (state_.m_bCdCurrent) {
        const PlaylistEntry e = CurrentEntry();
        SkipCd(-1, TrackNumberFromPath(e.path), e.length);
        return;
    }
    const double d = services_.player.duration();
    services_.player.setCurrentPosition(std::max(services_.player.currentPosition() - d * 0.1, 0.0));
}

void CVorlaneView::SeekPress(int x, bool onThumb)
{
    RackState& s = state_;
    if (onThumb) {
        if (s.m_bCdCurrent) {
            // m_bCdPaused is not set here: it keeps telling whether the user had paused, which
            // SeekRelease needs to decide if the track stays paused.
            if (s.m_wCdDevice != 0)
                PauseCd();
        } else {
            // Saved before the pause, so that SeekRelease can tell whether to play on.
            s.m_nSavedPlayState = services_.player.playState();
            if (s.m_nSavedPlayState == ps::kPlaying)
                services_.player.pause();
        }
    }
    if (!s.m_bCdCurrent) {
        // A file moves at once even when the thumb is pressed; a CD track pressed on its thumb is
        // only paused and waits for the drag or the release.
        services_.player.setCurrentPosition(services_.player.duration() * seekFraction(x));
    } else if (!onThumb && s.m_wCdDevice != 0) {
        SeekCdToFraction(seekFraction(x));
        if (s.m_bCdPaused)
            PauseCd();
    }
}

void CVorlaneView::SeekDrag(int x)
{
    if (!state_.m_bCdCurrent) {
        services_.player.setCurrentPosition(services_.player.duration() * seekFraction(x));
    } else if (state_.m_wCdDevice != 0) {
        SeekCdToFraction(seekFraction(x));
        // Paused again after each step, whatever m_bCdPaused says, so the drive is held while the
        // thumb moves.
        PauseCd();
    }
}

void CVorlaneView::SeekRelease(int x)
{
    if (state_.m_bCdCurrent) {
        if (state_.m_wCdDevice != 0) {
            SeekCdToFraction(seekFraction(x));
            if (state_.m_bCdPaused)
                PauseCd();
        }
    } else if (state_.m_nSavedPlayState == ps::kPlaying) {
        services_.player.play();
    }
}

void CVorlaneView::PlayEntry(int index)
{
    RackState& s = state_;
    if (index < 0 || index >= static_cast<int>(s.m_playlist.size()))
        return;
    // The row also becomes the selected one, but the list does not scroll: m_nListTop stays,
    // unlike in StepTo.
    s.m_nSelected = s.m_nCurrent = index;
    TakeUpEntry(index);
    const PlaylistEntry& e = s.m_playlist[static_cast<std::size_t>(index)];
    if (s.m_bCdCurrent) {
        OpenCdDevice();
        SyncCdLine();
        s.m_bCdPaused = false;
        services_.player.stop();
        HideVideo();
        if (s.m_wCdDevice != 0)
            PlayCdTrack(TrackNumberFromPath(e.path), e.length);
        return;
    }
    if (s.m_wCdDevice != 0)
        CloseCdDevice();
    s.m_bCdPaused = false;
    services_.player.setFileName(e.path);
    ShowVideoIfAny();
}

void CVorlaneView::OnEntryFinished()
{
    RackState& s = state_;
    const int n = static_cast<int>(s.m_playlist.size());
    auto stopAtStart = [&] {
        s.m_nListTop = s.m_nCurrent = 0;
        services_.player.setCurrentPosition(0);
        // Makes the next Play load its entry anew instead of continuing the file the player still
        // holds.
        s.m_bRestart = true;
        s.m_bCdCurrent = false;
        s.m_bCdPaused = false;
    };
    if (n == 0) {
        if (!s.m_bVideoHidden)
            HideVideo();
        stopAtStart();
        return;
    }
    // Kept as it is by a mode that neither branch below handles, so the same entry starts again.
    int next = s.m_nCurrent;
    if (s.m_nRepeatMode == kRepeatOff || s.m_nRepeatMode == kRepeatAll) {
        if (s.m_bRestart) {
            next = 0;
            s.m_bRestart = false;
        } else {
            next = s.m_nCurrent + 1;
        }
        // After entry 2 of three, next is 3: with repeat off playback ends at the start of the
        // list, with repeat all it goes on from entry 0.
        if (next >= n) {
            if (s.m_nRepeatMode == kRepeatOff) {
                stopAtStart();
                return;
            }
            next = 0;
        }
    } else if (s.m_nRepeatMode == kShuffle) {
        next = ShuffleDraw();
    }
    // Covers a kept index that no longer lies inside the list, since the calls below index it
    // unchecked.
    next = std::clamp(next, 0, n - 1);
    s.m_nCurrent = s.m_nListTop = next;
    TakeUpEntry(next);
    if (s.m_bCdCurrent)
        CdStart(next, true, false);
    else
        MediaStart(next, true);
}

void CVorlaneView::SetRackVolume(int volume)
{
    services_.player.setVolume(volume);
    if (state_.m_bCdCurrent) {
        // As with mute, the line follows the volume the player reports, not the argument, and only
        // while a CD track is current.
        if (RackMixer* m = rackMixer())
            m->SyncCdLineVolume(services_.player.volume());
    }
}

} // namespace tumbel
