// Commands and pointer input of the panel: which id or gesture reaches which operation.

#include <QMouseEvent>

#include "button_ids.h"
#include "main_frame.h"
#include "platform/media.h"
#include "pointer_mapping.h"
#include "skin_layout.h"
#include "vorlane_view.h"

namespace tumbel {

struct CommandTable {
    struct Row {
        int first;
        int last;
        void (CVorlaneView::*plain)();
        void (CVorlaneView::*ranged)(int offset); // called with id - first
    };
    static const Row kRows[];
};

namespace {
using V = CVorlaneView;
} // namespace

const CommandTable::Row CommandTable::kRows[] = {
    {button::kPower, button::kPower, &V::PowerCommand, nullptr},
    {button::kMinimize, button::kMinimize, &V::MinimizeCommand, nullptr},
    {button::kPlay, button::kPlay, &V::PlayCommand, nullptr},
    {button::kPause, button::kPause, &V::PauseCommand, nullptr},
    {button::kStop, button::kStop, &V::StopCommand, nullptr},
    {button::kRepeatMode, button::kRepeatMode, &V::ToggleRepeatMode, nullptr},
    {button::kMute, button::kMute, &V::ToggleMute, nullptr},
    {button::kVoice, button::kVoice, &V::VoiceCommand, nullptr},
    {button::kEnvironment, button::kEnvironment, &V::EnvironmentCommand, nullptr},
    {button::kPrevious, button::kPrevious, &V::PreviousCommand, nullptr},
    {button::kNext, button::kNext, &V::NextCommand, nullptr},
    {button::kForward, button::kForward, &V::ForwardCommand, nullptr},
    {button::kBackward, button::kBackward, &V::BackwardCommand, nullptr},
    {button::kOpenMedia, button::kOpenMedia, &V::OpenMediaFile, nullptr},
    {button::kAddFiles, button::kAddFiles, &V::AddFiles, nullptr},
    {button::kRemoveSelected, button::kRemoveSelected, &V::RemoveSelected, nullptr},
    {button::kClearPlaylist, button::kClearPlaylist, &V::ClearPlaylist, nullptr},
    {button::kLoadPlaylist, button::kLoadPlaylist, &V::LoadPlaylist, nullptr},
    {button::kSavePlaylist, button::kSavePlaylist, &V::SavePlaylist, nullptr},
    {button::kInputSource, button::kInputSource, &V::InputSourceCommand, nullptr},
    {button::kSaveRecording, button::kSaveRecording, &V::SaveRecordingCommand, nullptr},
    {button::kCreateRecording, button::kCreateRecording, &V::CreateRecordingCommand, nullptr},
    {button::kStartRecording, button::kStartRecording, &V::StartRecording, nullptr},
    {button::kStopRecording, button::kStopRecording, &V::StopRecording, nullptr},
    {button::kPlayRecording, button::kPlayRecording, &V::PlayRecording, nullptr},
    {button::kSkinMenu, button::kSkinMenu, &V::ShowSkinMenu, nullptr},
    {32771, 32771, &V::BaseSkinCommand, nullptr},
    {40002, 40028, nullptr, &V::SelectEnvironment},
    {64000, 64999, nullptr, &V::SkinFileCommand},
};

bool CVorlaneView::OnCommand(int id)
{
    for (const CommandTable::Row& row : CommandTable::kRows) {
        if (id < row.first || id > row.last)
            continue;
        if (row.plain)
            (this->*row.plain)();
        else
            (this->*row.ranged)(id - row.first);
        return true;
    }
    return false;
}

void CVorlaneView::PowerCommand()
{
    frame_.postClose();
}

void CVorlaneView::MinimizeCommand()
{
    frame_.showMinimized();
}

void CVorlaneView::ToggleRepeatMode()
{
    state_.m_nRepeatMode = (state_.m_nRepeatMode + 1) % 4;
}

void CVorlaneView::VoiceCommand()
{
    if (state_.m_bEffects)
        ToggleVoiceCancel();
}

void CVorlaneView::EnvironmentCommand()
{
    if (state_.m_bEffects)
        ToggleEnvironment();
}

void CVorlaneView::SaveRecordingCommand()
{
    if (state_.m_bRecorded)
        SaveRecording();
}

void CVorlaneView::CreateRecordingCommand()
{
    CreateRecordingFile();
    state_.m_bRecorded = false;
}

void CVorlaneView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    const int region = mapping::regionAt(p);
    if (region < 0) {
        // Anything that is neither a button nor a region moves the window.
        frame_.beginMove(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    pressRegion(region, p);
    event->accept();
}

void CVorlaneView::pressRegion(int region, QPoint p)
{
    RackState& s = state_;
    const int count = static_cast<int>(s.m_playlist.size());
    switch (region) {
    case layout::SeekBar: {
        double position = 0;
        double length = 0;
        SeekValues(position, length);
        const bool onThumb =
            length != 0 && mapping::seekThumb(mapping::seekOffset(position, length)).contains(p);
        if (onThumb)
            s.m_nDragTarget = kDragSeek;
        SeekPress(p.x(), onThumb);
        break;
    }
    case layout::VolumeSlider:
        if (mapping::volumeKnob(services_.player.volume()).contains(p))
            s.m_nDragTarget = kDragVolume;
        SetRackVolume(mapping::volumeFromY(p.y()));
        break;
    case layout::KeySlider:
        if (!s.m_bEffects)
            break;
        if (mapping::keyKnob(s.m_nKeyShift).contains(p))
            s.m_nDragTarget = kDragKey;
        s.m_nKeyShift = mapping::keyShiftFromY(p.y());
        SetKeyShift();
        break;
    case layout::ListScrollBar:
        if (count == 0)
            break;
        if (mapping::scrollKnob(s.m_nListTop, count).contains(p))
            s.m_nDragTarget = kDragScroll;
        s.m_nListTop = mapping::listTopFromPress(p.y(), count);
        break;
    case layout::List: {
        if (count == 0)
            break;
        const int row = mapping::listRowAt(p.y(), s.m_nListTop);
        if (row < count) {
            s.m_nSelected = row;
            ClearListArea();
        }
        break;
    }
    }
}

void CVorlaneView::mouseMoveEvent(QMouseEvent* event)
{
    if (frame_.moving()) {
        frame_.continueMove(event->globalPosition().toPoint());
        return;
    }
    const QPoint p = event->position().toPoint();
    RackState& s = state_;
    switch (s.m_nDragTarget) {
    case kDragSeek:
        if (s.m_bCdCurrent)
            DrawSeekThumbAt(p.x());
        SeekDrag(p.x());
        break;
    case kDragVolume:
        SetRackVolume(mapping::volumeFromY(p.y()));
        break;
    case kDragKey:
        if (s.m_bEffects) {
            s.m_nKeyShift = mapping::keyShiftFromY(p.y());
            SetKeyShift();
        }
        break;
    case kDragScroll:
        s.m_nListTop = mapping::listTopFromDrag(p.y(), static_cast<int>(s.m_playlist.size()));
        break;
    default:
        break;
    }
}

void CVorlaneView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    frame_.endMove();
    // The release arrives here wherever the pointer is, so a drag always ends with the button.
    if (state_.m_nDragTarget == kDragSeek)
        SeekRelease(event->position().toPoint().x());
    state_.m_nDragTarget = kNoDrag;
}

void CVorlaneView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    const int count = static_cast<int>(state_.m_playlist.size());
    if (!layout::kRegions[layout::List].contains(p) || count == 0)
        return;
    const int row = mapping::listRowAt(p.y(), state_.m_nListTop);
    if (row < count)
        PlayEntry(row);
}

} // namespace tumbel
