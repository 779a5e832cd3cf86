// Commands and pointer input of the panel: which id or gesture reaches which operation.

#include <QMouseEvent>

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
    {1000, 1000, &V::PowerCommand, nullptr},
    {1001, 1001, &V::MinimizeCommand, nullptr},
    {1002, 1002, &V::PlayCommand, nullptr},
    {1003, 1003, &V::PauseCommand, nullptr},
    {1004, 1004, &V::StopCommand, nullptr},
    {1005, 1005, &V::ToggleRepeatMode, nullptr},
    {1006, 1006, &V::ToggleMute, nullptr},
    {1007, 1007, &V::VoiceCommand, nullptr},
    {1008, 1008, &V::EnvironmentCommand, nullptr},
    {1009, 1009, &V::PreviousCommand, nullptr},
    {1010, 1010, &V::NextCommand, nullptr},
    {1011, 1011, &V::ForwardCommand, nullptr},
    {1012, 1012, &V::BackwardCommand, nullptr},
    {1013, 1013, &V::OpenMediaFile, nullptr},
    {1014, 1014, &V::AddFiles, nullptr},
    {1015, 1015, &V::RemoveSelected, nullptr},
    {1016, 1016, &V::ClearPlaylist, nullptr},
    {1017, 1017, &V::LoadPlaylist, nullptr},
    {1018, 1018, &V::SavePlaylist, nullptr},
    {1019, 1019, &V::InputSourceCommand, nullptr},
    {1020, 1020, &V::SaveRecordingCommand, nullptr},
    {1021, 1021, &V::CreateRecordingCommand, nullptr},
    {1022, 1022, &V::StartRecording, nullptr},
    {1023, 1023, &V::StopRecording, nullptr},
    {1024, 1024, &V::PlayRecording, nullptr},
    {1025, 1025, &V::ShowSkinMenu, nullptr},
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

void CVorlaneView::PowerCommand() { frame_.postClose(); }

void CVorlaneView::MinimizeCommand() { frame_.showMinimized(); }

void CVorlaneView::ToggleRepeatMode() { state_.m_nRepeatMode = (state_.m_nRepeatMode + 1) % 4; }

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
        const bool onThumb = length != 0 && mapping::seekThumb(mapping::seekOffset(position, length)).contains(p);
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
