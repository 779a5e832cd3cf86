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
        OnKey(playback_.playing() ? button::kPause : button::kPlay);
        return;
    case keys::kVolumeUp:
    case keys::kVolumeDown: {
        const int notch = mapping::volumeKnobLift(services_.player.volume());
        setVolumeNotch(notch + (command == keys::kVolumeUp ? 1 : -1));
        return;
    }
    case keys::kSelectPrevious:
    case keys::kSelectNext: {
        const int from = playback_.selected() >= 0 ? playback_.selected() : playback_.current();
        selectEntry(from + (command == keys::kSelectNext ? 1 : -1), true);
        return;
    }
    case keys::kSelectFirst:
        selectEntry(0, true);
        return;
    case keys::kSelectLast:
        selectEntry(playback_.count() - 1, true);
        return;
    case keys::kPlaySelected:
        activateEntry(playback_.selected());
        return;
    default:
        // The button's own click, so the key and the mouse share every step after it.
        if (CSkinButton* b = button(command))
            b->click();
        else
            OnCommand(command);
    }
}

void CVorlaneView::setVolumeNotch(int notch)
{
    // The height on the slider that gives this notch, so the arithmetic is the drag's own.
    const int n = std::clamp(notch, 0, 40);
    playback_.setVolume(mapping::volumeFromY(layout::kVolumeTrack.top() + 5 + 40 - n));
}

void CVorlaneView::setVolumeValue(int volume)
{
    // Nearest notch: a notch is a fortieth of the range.
    constexpr int kRange = platform::kMediaVolumeMax - platform::kMediaVolumeMin;
    constexpr int kNotch = kRange / 40;
    const int v = std::clamp(volume, platform::kMediaVolumeMin, platform::kMediaVolumeMax);
    setVolumeNotch((v - platform::kMediaVolumeMin + kNotch / 2) / kNotch);
}

void CVorlaneView::setKeyValue(int shift)
{
    if (!state_.m_bEffects)
        return;
    state_.m_nKeyShift = std::clamp(shift, -4, 4);
    SetKeyShift();
}

std::pair<double, double> CVorlaneView::seekValues()
{
    const SeekPlace seek = playback_.seekPlace();
    return {seek.position, seek.length};
}

void CVorlaneView::seekToSeconds(double seconds)
{
    // A grab of the thumb where it is, a drag to the place of `seconds` and a release there.
    const SeekPlace seek = playback_.seekPlace();
    if (!(seek.length > 0))
        return;
    const int from = layout::kSeekStart + mapping::seekOffset(seek.position, seek.length);
    const int to = mapping::seekX(seconds / seek.length);
    if (playback_.thumbFollowsPointer())
        DrawSeekThumbAt(to);
    playback_.seekDragged(mapping::seekFraction(from), mapping::seekFraction(to));
}

// The list area is cleared as for a click: the model tells the panel of the new selection.
void CVorlaneView::selectEntry(int row, bool scrollIntoView)
{
    const int count = playback_.count();
    if (count == 0)
        return;
    row = std::clamp(row, 0, count - 1);
    playback_.select(row);
    if (scrollIntoView) {
        if (row < playback_.top())
            playback_.scrollTo(row);
        else if (row >= playback_.top() + layout::kListRows)
            playback_.scrollTo(row - layout::kListRows + 1);
    }
}

} // namespace tumbel
