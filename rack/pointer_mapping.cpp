/*
 * Converts panel coordinates to player values and back, with no state, so calls may come in any
 * order. Knobs are 10 pixels high, and the volume, key and scroll-drag conversions measure from 5
 * pixels below the knob's topmost place, so the knob is drawn centred on the pointer that set it.
 */
#include "pointer_mapping.h"

#include <algorithm>
#include <cmath>

#include "platform/media.h"
#include "skin_layout.h"

namespace tumbel::mapping {

int regionAt(QPoint p)
{
    for (int i = 0; i < layout::kRegionCount; ++i) {
        if (layout::kRegions[i].contains(p))
            return i;
    }
    return -1;
}

int volumeFromY(int y)
{
    // y grows downward, so n counts up from the bottom: y 15 or less gives 40 and volume 0, y 55
    // or more gives 0 and the minimum.
    const int n = 40 - std::clamp(y - 15, 0, 40);
    return static_cast<int>(n * 0.025 * -platform::kMediaVolumeMin + platform::kMediaVolumeMin);
}

int keyShiftFromY(int y)
{
    // Shift 0 takes the ten values 15 to 24, twice the usual share, which makes the middle easier
    // to hit: y 95 gives n 20, shift 0.
    const int n = 40 - std::clamp(y - 75, 0, 40);
    // Upper bounds of n for each shift from -4 to +3; above the last bound the shift is +4.
    static constexpr int kUpTo[] = {0, 4, 9, 14, 24, 29, 34, 39};
    int shift = -4;
    for (int bound : kUpTo) {
        if (n <= bound)
            return shift;
        ++shift;
    }
    return 4;
}

int listTopFromPress(int y, int count)
{
    const int p = std::min(y - 160, 60);
    return static_cast<int>(p / 60.0 * (count - 1));
}

int listTopFromDrag(int y, int count)
{
    // An empty list would make count - 1 negative, and with it the top row.
    if (count < 1)
        return 0;
    const int p = std::clamp(y - 165, 0, 60);
    return static_cast<int>(p / 60.0 * (count - 1));
}

int listRowAt(int y, int top)
{
    return top + (y - 165) / layout::kListRowHeight;
}

int volumeKnobLift(int volume)
{
    constexpr int kRange = platform::kMediaVolumeMax - platform::kMediaVolumeMin;
    return static_cast<int>((volume - platform::kMediaVolumeMin) * (1.0 / kRange) * 40.0);
}

QRect volumeKnob(int volume)
{
    const int k = volumeKnobLift(volume);
    return {150, 50 - k, 10, 10};
}

QRect keyKnob(int keyShift)
{
    return {150, 110 - 5 * (keyShift + 4), 10, 10};
}

int scrollKnobOffset(int top, int count)
{
    // With one entry the division below would be by zero.
    if (count < 2)
        return 0;
    return static_cast<int>(static_cast<double>(top) / (count - 1) * 60.0);
}

QRect scrollKnob(int top, int count)
{
    return {150, 160 + scrollKnobOffset(top, count), 10, 10};
}

double seekFraction(int x)
{
    return std::clamp(x - layout::kSeekStart, 0, layout::kSeekSpan) * (1.0 / layout::kSeekSpan);
}

int seekX(double fraction)
{
    // Adding 0.5 turns the cast's truncation into rounding; the clamp keeps the sum from being
    // negative.
    return layout::kSeekStart + static_cast<int>(std::clamp(fraction, 0.0, 1.0) * layout::kSeekSpan + 0.5);
}

int seekOffset(double position, double length)
{
    if (length == 0)
        return 0;
    const double offset = position / length * layout::kSeekSpan;
    // Converting a NaN or a double beyond int's range is undefined, so such offsets are dropped
    // before the cast.
    if (!std::isfinite(offset) || offset > 1e6 || offset < -1e6)
        return 0;
    return static_cast<int>(offset);
}

QRect seekThumb(int offset)
{
    return {QPoint(layout::kSeekTrack.left() + offset, layout::kSeekTrack.top()), layout::kThumbSize};
}

} // namespace tumbel::mapping
