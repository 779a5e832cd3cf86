// Commands and pointer input of the panel: which id or gesture reaches which operation.

#include <QMouseEvent>

#include "button_ids.h"
#include "main_frame.h"
#include "platform/media.h"
#include "pointer_mapping.h"
#include "skin_layout.h"
#include "vorlane_view.h"

namespace tumbel {

// Runs the first row whose range holds the id and returns true, even when the operation then
// decides to do nothing; false means that no row matched. The offset matters only for the ranges
// at the end: kFirstPreset + 3 reaches SelectEnvironment as 3, a position in the environment menu.
bool CVorlaneView::OnCommand(int id)
{
    // Each row runs with the view and the id's offset from the first id of its range.
    struct Row {
        int first;
        int last;
        // The lambdas capture nothing, so they convert to plain function pointers and the table
        // can be constexpr. Being written inside a member function, they may also use the view's
        // private members.
        void (*run)(CVorlaneView& view, int offset);
    };
    static constexpr Row kRows[] = {
        {button::kPower, button::kPower, [](CVorlaneView& v, int) { v.frame_.postClose(); }},
        {button::kMinimize, button::kMinimize, [](CVorlaneView& v, int) { v.frame_.showMinimized(); }},
        {button::kPlay, button::kPlay, [](CVorlaneView& v, int) { v.playback_.play(); }},
        {button::kPause, button::kPause, [](CVorlaneView& v, int) { v.playback_.pause(); }},
        {button::kStop, button::kStop, [](CVorlaneView& v, int) { v.playback_.stop(); }},
        {button::kRepeatMode, button::kRepeatMode, [](CVorlaneView& v, int) { v.playback_.cycleRepeat(); }},
        {button::kMute, button::kMute, [](CVorlaneView& v, int) { v.playback_.toggleMute(); }},
        {button::kVoice, button::kVoice, [](CVorlaneView& v, int) { v.VoiceCommand(); }},
        {button::kEnvironment, button::kEnvironment, [](CVorlaneView& v, int) { v.EnvironmentCommand(); }},
        {button::kPrevious, button::kPrevious, [](CVorlaneView& v, int) { v.playback_.previous(); }},
        {button::kNext, button::kNext, [](CVorlaneView& v, int) { v.playback_.next(); }},
        {button::kForward, button::kForward, [](CVorlaneView& v, int) { v.playback_.forward(); }},
        {button::kBackward, button::kBackward, [](CVorlaneView& v, int) { v.playback_.backward(); }},
        {button::kOpenMedia, button::kOpenMedia, [](CVorlaneView& v, int) { v.OpenMediaFile(); }},
        {button::kAddFiles, button::kAddFiles, [](CVorlaneView& v, int) { v.AddFiles(); }},
        {button::kRemoveSelected, button::kRemoveSelected,
         [](CVorlaneView& v, int) { v.playback_.removeSelected(); }},
        {button::kClearPlaylist, button::kClearPlaylist, [](CVorlaneView& v, int) { v.playback_.clear(); }},
        {button::kLoadPlaylist, button::kLoadPlaylist, [](CVorlaneView& v, int) { v.LoadPlaylist(); }},
        {button::kSavePlaylist, button::kSavePlaylist, [](CVorlaneView& v, int) { v.SavePlaylist(); }},
        {button::kInputSource, button::kInputSource, [](CVorlaneView& v, int) { v.InputSourceCommand(); }},
        {button::kSaveRecording, button::kSaveRecording,
         [](CVorlaneView& v, int) {
             // Without a recording marked in m_bRecorded the button does nothing.
             if (v.state_.m_bRecorded)
                 v.SaveRecording();
         }},
        {button::kCreateRecording, button::kCreateRecording,
         [](CVorlaneView& v, int) {
             v.CreateRecordingFile();
             // A newly created file holds nothing to save yet, so kSaveRecording stays without
             // effect until the flag is set again.
             v.state_.m_bRecorded = false;
         }},
        {button::kStartRecording, button::kStartRecording, [](CVorlaneView& v, int) { v.StartRecording(); }},
        {button::kStopRecording, button::kStopRecording, [](CVorlaneView& v, int) { v.StopRecording(); }},
        {button::kPlayRecording, button::kPlayRecording, [](CVorlaneView& v, int) { v.PlayRecording(); }},
        {button::kSkinMenu, button::kSkinMenu, [](CVorlaneView& v, int) { v.ShowSkinMenu(); }},
        {menu::kBaseSkin, menu::kBaseSkin, [](CVorlaneView& v, int) { v.BaseSkinCommand(); }},
        {menu::kFirstPreset, menu::kNoEnvironment, [](CVorlaneView& v, int at) { v.SelectEnvironment(at); }},
        {menu::kFirstSkinFile, menu::kLastSkinFile, [](CVorlaneView& v, int at) { v.SkinFileCommand(at); }},
    };
    for (const Row& row : kRows) {
        if (id >= row.first && id <= row.last) {
            row.run(*this, id - row.first);
            return true;
        }
    }
    return false;
}

// With m_bEffects off the press is ignored here, though OnCommand still reports the id as handled.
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

// Sorts a left press into one of two gestures: a region goes to pressRegion, which may start a
// drag, and any other spot starts moving the window. Other buttons go to the base class.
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

// The length is tested first, so no thumb position is worked out for a zero length, and a press
// then counts as beside the thumb.
bool CVorlaneView::seekThumbHit(QPoint p)
{
    const SeekPlace seek = playback_.seekPlace();
    return seek.length != 0 &&
           mapping::seekThumb(mapping::seekOffset(seek.position, seek.length)).contains(p);
}

// Applies a press at once and records in m_nDragTarget whether it also grabbed a knob. Each knob
// is tested before the new value is set, because the test must use the place where the knob stood
// when the button went down. A press beside a knob therefore still changes the value, but the
// moves that follow do not drag it.
void CVorlaneView::pressRegion(int region, QPoint p)
{
    RackState& s = state_;
    const int count = playback_.count();
    switch (region) {
    case layout::SeekBar: {
        const bool onThumb = seekThumbHit(p);
        if (onThumb)
            s.m_nDragTarget = kDragSeek;
        // The playback side is told whether the thumb was grabbed, so it can tell the start of a
        // drag from a single jump.
        playback_.seekPress(mapping::seekFraction(p.x()), onThumb);
        break;
    }
    case layout::VolumeSlider:
        if (mapping::volumeKnob(services_.player.volume()).contains(p))
            s.m_nDragTarget = kDragVolume;
        playback_.setVolume(mapping::volumeFromY(p.y()));
        break;
    case layout::KeySlider:
        if (!s.m_bEffects)
            break;
        if (mapping::keyKnob(s.m_nKeyShift).contains(p))
            s.m_nDragTarget = kDragKey;
        // Store the value before the call: SetKeyShift takes no argument and sends what
        // m_nKeyShift holds.
        s.m_nKeyShift = mapping::keyShiftFromY(p.y());
        SetKeyShift();
        break;
    case layout::ListScrollBar:
        if (count == 0)
            break;
        if (mapping::scrollKnob(playback_.top(), count).contains(p))
            s.m_nDragTarget = kDragScroll;
        playback_.scrollTo(mapping::listTopFromPress(p.y(), count));
        break;
    case layout::List: {
        if (count == 0)
            break;
        const int row = mapping::listRowAt(p.y(), playback_.top());
        // A press below the last entry selects nothing: with 3 entries, rows 0 to 2 are valid and
        // row 3 is refused.
        if (row < count)
            playback_.select(row);
        break;
    }
    }
}

// A window move takes precedence over everything else. Otherwise the target recorded at the press
// decides what changes, not the region now under the pointer, so a drag goes on when the pointer
// slips off its slider.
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
        // The thumb is drawn under the pointer only when playback says it follows; the drag itself
        // is reported either way.
        if (playback_.thumbFollowsPointer())
            DrawSeekThumbAt(p.x());
        playback_.seekDrag(mapping::seekFraction(p.x()));
        break;
    case kDragVolume:
        playback_.setVolume(mapping::volumeFromY(p.y()));
        break;
    case kDragKey:
        // Checked again after the press, so a drag stops changing the key if the effects go off
        // while the button is held.
        if (s.m_bEffects) {
            s.m_nKeyShift = mapping::keyShiftFromY(p.y());
            SetKeyShift();
        }
        break;
    case kDragScroll:
        // The count is read afresh on each move, so the mapping follows a list that grows or
        // shrinks during the drag.
        playback_.scrollTo(mapping::listTopFromDrag(p.y(), playback_.count()));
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
        playback_.seekRelease(mapping::seekFraction(event->position().toPoint().x()));
    // Cleared last, since the test above still needs the old target to know that a seek must be
    // finished.
    state_.m_nDragTarget = kNoDrag;
}

// Qt sends this in place of the second press, so the row was already selected by the first click
// and here it only starts playing. Outside the list, or with an empty list, nothing happens.
void CVorlaneView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    const int count = playback_.count();
    if (!layout::kRegions[layout::List].contains(p) || count == 0)
        return;
    const int row = mapping::listRowAt(p.y(), playback_.top());
    if (row < count)
        playback_.playEntry(row);
}

} // namespace tumbel
