// The panel's keys and the operations behind the ones that are not a button.

#include "panel_keys.h"

#include "button_ids.h"

#include <QKeyEvent>
#include <algorithm>

#include "platform/media.h"
#include "pointer_mapping.h"
#include "skin_button.h"
#include "skin_layout.h"
#include "vorlane_view.h"

namespace tumbel {
namespace keys {
namespace {

constexpr PanelKey kKeys[] = {
    {QKeyCombination(Qt::Key_Space), kPlayOrPause, false},
    {QKeyCombination(Qt::Key_S), button::kStop, false},
    {QKeyCombination(Qt::Key_Left), button::kBackward, true},
    {QKeyCombination(Qt::Key_Right), button::kForward, true},
    {QKeyCombination(Qt::Key_Up), kVolumeUp, true},
    {QKeyCombination(Qt::Key_Down), kVolumeDown, true},
    {QKeyCombination(Qt::Key_PageUp), button::kPrevious, false},
    {QKeyCombination(Qt::Key_PageDown), button::kNext, false},
    {QKeyCombination(Qt::Key_M), button::kMute, false},
    {QKeyCombination(Qt::Key_R), button::kRepeatMode, false},
    {QKeyCombination(Qt::Key_Delete), button::kRemoveSelected, false},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_O), button::kOpenMedia, false},
    {QKeyCombination(Qt::Key_Insert), button::kAddFiles, false},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_L), button::kLoadPlaylist, false},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_S), button::kSavePlaylist, false},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Up), kSelectPrevious, true},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Down), kSelectNext, true},
    {QKeyCombination(Qt::Key_Home), kSelectFirst, false},
    {QKeyCombination(Qt::Key_End), kSelectLast, false},
    {QKeyCombination(Qt::Key_Return), kPlaySelected, false},
    {QKeyCombination(Qt::Key_Enter), kPlaySelected, false},
};

} // namespace

std::span<const PanelKey> table()
{
    return kKeys;
}

const PanelKey* find(QKeyCombination key)
{
    // The keypad's arrows, Enter and Delete are the same keys.
    const QKeyCombination plain(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
    const auto* row = std::find_if(std::begin(kKeys), std::end(kKeys),
                                   [plain](const PanelKey& k) { return k.key == plain; });
    return row == std::end(kKeys) ? nullptr : row;
}

QKeySequence keyFor(int id)
{
    for (const PanelKey& k : kKeys) {
        if (k.command == id || (k.command == kPlayOrPause && (id == button::kPlay || id == button::kPause)))
            return QKeySequence(k.key);
    }
    return {};
}

} // namespace keys

void CVorlaneView::keyPressEvent(QKeyEvent* event)
{
    const keys::PanelKey* key = keys::find(event->keyCombination());
    if (!key) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat() || key->repeats)
        OnKey(key->command);
}

void CVorlaneView::OnKey(int command)
{
    switch (command) {
    case keys::kPlayOrPause:
        OnKey(Playing() ? button::kPause : button::kPlay);
        return;
    case keys::kVolumeUp:
    case keys::kVolumeDown: {
        const int notch = mapping::volumeKnobLift(services_.player.volume());
        SetVolumeNotch(notch + (command == keys::kVolumeUp ? 1 : -1));
        return;
    }
    case keys::kSelectPrevious:
    case keys::kSelectNext: {
        const int from = state_.m_nSelected >= 0 ? state_.m_nSelected : state_.m_nCurrent;
        SelectEntry(from + (command == keys::kSelectNext ? 1 : -1), true);
        return;
    }
    case keys::kSelectFirst:
        SelectEntry(0, true);
        return;
    case keys::kSelectLast:
        SelectEntry(static_cast<int>(state_.m_playlist.size()) - 1, true);
        return;
    case keys::kPlaySelected:
        ActivateEntry(state_.m_nSelected);
        return;
    default:
        // The button's own click, so the key and the mouse share every step after it.
        if (CSkinButton* b = button(command))
            b->click();
        else
            OnCommand(command);
    }
}

bool CVorlaneView::Playing()
{
    if (state_.m_bCdCurrent)
        return state_.m_wCdDevice != 0 && !state_.m_bCdPaused && IsCdPlaying();
    return services_.player.playState() == platform::play_state::kPlaying;
}

void CVorlaneView::SetVolumeNotch(int notch)
{
    // The height on the slider that gives this notch, so the arithmetic is the drag's own.
    const int n = std::clamp(notch, 0, 40);
    SetRackVolume(mapping::volumeFromY(layout::kVolumeTrack.top() + 5 + 40 - n));
}

void CVorlaneView::SetVolumeValue(int volume)
{
    // Nearest notch: a notch is 75 hundredths of a dB over -30..0 dB.
    SetVolumeNotch((std::clamp(volume, -3000, 0) + 3000 + 37) / 75);
}

void CVorlaneView::SetKeyValue(int shift)
{
    if (!state_.m_bEffects)
        return;
    state_.m_nKeyShift = std::clamp(shift, -4, 4);
    SetKeyShift();
}

std::pair<double, double> CVorlaneView::seekValues()
{
    double position = 0;
    double length = 0;
    SeekValues(position, length);
    return {position, length};
}

void CVorlaneView::SeekToSeconds(double seconds)
{
    // A grab of the thumb where it is, a drag to the place of `seconds` and a release there.
    const auto [position, length] = seekValues();
    if (!(length > 0))
        return;
    const int from = layout::kSeekTrack.left() + 10 + mapping::seekOffset(position, length);
    const double fraction = std::clamp(seconds / length, 0.0, 1.0);
    const int to = layout::kSeekTrack.left() + 10 + static_cast<int>(fraction * 260.0 + 0.5);
    state_.m_nDragTarget = kDragSeek;
    SeekPress(from, true);
    if (state_.m_bCdCurrent)
        DrawSeekThumbAt(to);
    SeekDrag(to);
    SeekRelease(to);
    state_.m_nDragTarget = kNoDrag;
}

void CVorlaneView::SelectEntry(int row, bool scrollIntoView)
{
    const int count = static_cast<int>(state_.m_playlist.size());
    if (count == 0)
        return;
    row = std::clamp(row, 0, count - 1);
    state_.m_nSelected = row;
    if (scrollIntoView) {
        if (row < state_.m_nListTop)
            state_.m_nListTop = row;
        else if (row >= state_.m_nListTop + layout::kListRows)
            state_.m_nListTop = row - layout::kListRows + 1;
    }
    ClearListArea();
}

void CVorlaneView::ActivateEntry(int row)
{
    PlayEntry(row);
}

} // namespace tumbel
