#include "panel_display.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "cd_track_path.h"
#include "pointer_mapping.h"
#include "skin_layout.h"

namespace tumbel {
namespace {

using namespace layout;

// Text is drawn as the classic display did: a sans-serif face at a fixed pixel height, without
// antialiasing so that redrawing text over itself changes nothing.
QFont displayFont(int pixelHeight)
{
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// The length column is too narrow for "mm:ss" in the list's own font. Its text takes the largest
// pixel size, up to the list's, at which the widest such text fits the column whole, ink and
// advance; the same face, so the list still reads as one.
QFont lengthColumnFont(int largestPixelHeight)
{
    const int width = layout::listLengthColumn(0).width();
    QFont font = displayFont(largestPixelHeight);
    for (int pixels = largestPixelHeight; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        int widest = 0;
        int rightmostInk = 0;
        for (char d = '0'; d <= '9'; ++d) {
            const QString text = QStringLiteral("%1%1:%1%1").arg(QLatin1Char(d));
            widest = std::max(widest, metrics.horizontalAdvance(text));
            const QRect ink = metrics.boundingRect(text);
            rightmostInk = std::max(rightmostInk, ink.right());
            if (ink.left() < 0)
                rightmostInk = width; // ink left of the column would be cut as well
        }
        if (widest <= width && rightmostInk < width)
            return font;
    }
    return font;
}

// Four digits "mm:ss" from minutes and seconds as the display shows them.
std::array<int, 4> digitsOf(int minutes, int seconds)
{
    return {minutes / 10, minutes % 10, seconds / 10, seconds % 10};
}

// Digit d of a set; values outside 0..9 (minutes of 100 and more) show the nearest digit
// rather than a piece of the neighbouring picture.
int clampDigit(int d)
{
    return std::clamp(d, 0, 9);
}

} // namespace

QFont PanelDisplay::listFont()
{
    return displayFont(11);
}
QFont PanelDisplay::titleFont()
{
    return displayFont(15);
}
QFont PanelDisplay::lengthFont()
{
    return lengthColumnFont(11);
}

PanelDisplay::PanelDisplay()
    : panel_(kPanelWidth, kPanelHeight, QImage::Format_RGB32), listFont_(listFont()), titleFont_(titleFont())
{
    panel_.fill(Qt::black);
}

PanelDisplay::~PanelDisplay() = default;

QRegion PanelDisplay::takeDirty()
{
    // Most elements are drawn again on every tick with what they already show. A repaint costs a
    // round trip to the window system and a copy of the area, so only the rows whose pixels
    // differ from what the window was last given are handed on.
    QRegion changed;
    if (shown_.isNull() || std::exchange(wholePanelTouched_, false)) {
        // All of it (the first paint, a new skin): shared, not copied, until the next drawing
        // on the panel makes it a copy of its own, which keeps this cost off the player's start.
        shown_ = panel_;
        for (const QRect& touched : touched_)
            changed += touched;
        touched_.clear();
        return changed;
    }
    const std::size_t bytesPerPixel = 4;
    // Rectangles that overlap are compared twice; the second finds what the first copied.
    for (const QRect& touched : touched_) {
        const QRect area = touched.intersected(panel_.rect());
        const auto rowDiffers = [&](int y) {
            const std::size_t offset = static_cast<std::size_t>(area.left()) * bytesPerPixel;
            return std::memcmp(panel_.constScanLine(y) + offset, shown_.constScanLine(y) + offset,
                               static_cast<std::size_t>(area.width()) * bytesPerPixel) != 0;
        };
        int first = area.top();
        while (first <= area.bottom() && !rowDiffers(first))
            ++first;
        if (first > area.bottom())
            continue;
        int last = area.bottom();
        while (!rowDiffers(last))
            --last;
        const QRect rows(area.left(), first, area.width(), last - first + 1);
        for (int y = rows.top(); y <= rows.bottom(); ++y)
            std::memcpy(shown_.scanLine(y) + static_cast<std::size_t>(rows.left()) * bytesPerPixel,
                        panel_.constScanLine(y) + static_cast<std::size_t>(rows.left()) * bytesPerPixel,
                        static_cast<std::size_t>(rows.width()) * bytesPerPixel);
        changed += rows;
    }
    touched_.clear(); // keeps its room: a tick allocates nothing for this
    return changed;
}

void PanelDisplay::drawStatic(const QImage& skin)
{
    QPainter p(&panel_);
    p.drawImage(QPoint(0, 0), skin, QRect(0, 0, kPanelWidth, kPanelHeight));
    touched_.push_back(panel_.rect());
    wholePanelTouched_ = true;
    textsShown_.clear();
}

bool PanelDisplay::showsAlready(const ShownText& text)
{
    const auto same = std::find_if(textsShown_.begin(), textsShown_.end(),
                                   [&](const ShownText& shown) { return shown.box == text.box; });
    if (same != textsShown_.end()) {
        if (*same == text)
            return true;
        *same = text;
        return false;
    }
    textsShown_.push_back(text);
    return false;
}

void PanelDisplay::forgetTextsUnder(const QRect& area)
{
    std::erase_if(textsShown_, [&](const ShownText& shown) { return shown.box.intersects(area); });
}

void PanelDisplay::begin(const QImage& skin)
{
    skin_ = &skin;
}

QPainter& PanelDisplay::painter()
{
    // Made on first use: a tick that draws no text copies pieces of the skin only, and setting a
    // painter up costs more than most ticks' copying.
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&panel_);
        painter_->setBackgroundMode(Qt::TransparentMode);
    }
    return *painter_;
}

void PanelDisplay::end()
{
    painter_.reset();
    skin_ = nullptr;
}

void PanelDisplay::restore(const QRect& area)
{
    copy(area.topLeft(), area.size(), area.topLeft());
}

void PanelDisplay::copy(const QPoint& from, const QSize& size, const QPoint& to)
{
    // Skin and panel are both opaque 32-bit images, so drawing a piece of one on the other is a
    // copy of rows; done directly it skips the painter's setup, which a tick pays some twenty times.
    forgetTextsUnder(QRect(to, size));
    if (skin_->format() != panel_.format()) {
        painter().drawImage(to, *skin_, QRect(from, size));
        touched_.push_back(QRect(to, size));
        return;
    }
    const QRect source = QRect(from, size).intersected(skin_->rect());
    const QRect target = source.translated(to - from).intersected(panel_.rect());
    if (target.isEmpty())
        return;
    const QPoint sourceTopLeft = target.topLeft() + (from - to);
    const std::size_t bytesPerPixel = 4;
    for (int row = 0; row < target.height(); ++row)
        std::memcpy(panel_.scanLine(target.top() + row) +
                        static_cast<std::size_t>(target.left()) * bytesPerPixel,
                    skin_->constScanLine(sourceTopLeft.y() + row) +
                        static_cast<std::size_t>(sourceTopLeft.x()) * bytesPerPixel,
                    static_cast<std::size_t>(target.width()) * bytesPerPixel);
    touched_.push_back(target);
}

void PanelDisplay::digit(QPoint from, QPoint to)
{
    copy(from, kDigitSize, to);
}

void PanelDisplay::drawStatusGroup(bool effects, const StatusValues& s)
{
    if (!effects) {
        // The three boxes overlap, so they are remembered as one.
        if (showsAlready({QRect(0, 80, 130, 40), QStringLiteral("N/A"), kUnavailableText, TextFont::list}))
            return;
        painter().setFont(listFont_);
        painter().setPen(kUnavailableText);
        for (int y : {80, 90, 100}) {
            const QRect box(0, y, 130, 20); // right edge at x 130, top at y
            painter().drawText(box, Qt::AlignRight | Qt::AlignTop, QStringLiteral("N/A"));
            touched_.push_back(box);
        }
        return;
    }
    if (s.voiceCancel != remembered_.voiceCancel)
        restore(kVoiceArea);
    remembered_.voiceCancel = s.voiceCancel;
    copy(s.voiceCancel ? kVoiceOnMark : kVoiceOffMark, kVoiceMarkSize, kVoiceAt);

    if (s.keyShift != remembered_.keyShift)
        restore(kKeyLabelArea);
    remembered_.keyShift = s.keyShift;
    if (s.keyShift >= -4 && s.keyShift <= 4)
        copy(keyLabel(s.keyShift), kKeyLabelSize, kKeyLabelAt);

    if (s.environment != remembered_.environment)
        restore(kEnvironmentArea);
    remembered_.environment = s.environment;
    if (s.driver) {
        if (!s.eaxEnabled)
            copy(kNoPresetName, kPresetNameSize, kPresetAt);
        else if (s.presetIndex >= 0 && s.presetIndex <= 25)
            copy(presetName(s.presetIndex), kPresetNameSize, kPresetAt);
    } else if (s.environment >= 0 && s.environment <= 3) {
        copy(mixerModeName(s.environment), kMixerModeSize, kMixerModeAt);
    }
}

void PanelDisplay::drawMuteAndRepeat(bool mute, int repeatMode)
{
    if (mute != remembered_.mute)
        restore(kMuteArea);
    remembered_.mute = mute;
    if (mute)
        copy(kMuteLabel, kRepeatLabelSize, kMuteArea.topLeft());

    if (repeatMode != remembered_.repeatMode)
        restore(kRepeatArea);
    remembered_.repeatMode = repeatMode;
    if (repeatMode >= 1 && repeatMode <= 3)
        copy(repeatLabel(repeatMode), kRepeatLabelSize, kRepeatAt);
}

void PanelDisplay::drawPlayingTime(int minutes, int seconds)
{
    const auto digits = digitsOf(minutes, seconds);
    for (int i = 0; i < 4; ++i)
        digit(displayDigit(clampDigit(digits[i])), kTimeDigits[i]);
}

void PanelDisplay::drawTitle(std::span<const PlaylistEntry> entries, int current, bool& titleDirty)
{
    if (entries.empty())
        return;
    if (titleDirty) {
        titleDirty = false;
        restore(kTitleArea);
        restore(kListAndTitleArea);
    }
    if (current != remembered_.current)
        restore(kTitleArea);
    remembered_.current = current;
    if (current < 0 || static_cast<std::size_t>(current) >= entries.size())
        return;
    const std::string_view name = FileNamePart(entries[static_cast<std::size_t>(current)].path);
    const QString title = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (showsAlready({kTitleArea, title, kTitleText, TextFont::title}))
        return;
    painter().setFont(titleFont_);
    painter().setPen(kTitleText);
    painter().save();
    painter().setClipRect(kTitleArea);
    painter().drawText(kTitleArea.adjusted(0, 0, 200, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       title);
    painter().restore();
    touched_.push_back(kTitleArea);
}

void PanelDisplay::drawKeySlider(int keyShift, bool dragged)
{
    restore(kKeyTrack);
    copy(dragged ? kKnobDragged[1] : kKnob[1], kKnobSize, mapping::keyKnob(keyShift).topLeft());
}

void PanelDisplay::drawLogo()
{
    static constexpr int kSwing[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    logoPhase_ = (logoPhase_ + 1) % 8;
    copy(logoFrame(kSwing[logoPhase_]), kLogoSize, kLogoArea.topLeft());
}

void PanelDisplay::drawVolumeSlider(int volume, bool dragged)
{
    restore(kVolumeTrack);
    copy(dragged ? kKnobDragged[0] : kKnob[0], kKnobSize, mapping::volumeKnob(volume).topLeft());
}

void PanelDisplay::drawSeekBar(double position, double length, bool dragged, bool drawThumb)
{
    thumbFrame_ = (thumbFrame_ + 1) % kThumbFrames;
    if (!drawThumb)
        return;
    restore(kSeekTrack);
    if (length == 0)
        return;
    const int offset = mapping::seekOffset(position, length);
    copy(thumbFrame(thumbFrame_, dragged), kThumbSize, mapping::seekThumb(offset).topLeft());
}

void PanelDisplay::drawList(const ListValues& list)
{
    const int count = static_cast<int>(list.entries.size());
    const int top = list.top;
    restore(kScrollTrack);
    copy(list.scrollDragged ? kKnobDragged[2] : kKnob[2], kKnobSize,
         mapping::scrollKnob(top, count).topLeft());

    if (count != remembered_.count) {
        restore(kListArea);
        restore(kTitleArea);
    }
    remembered_.count = count;
    if (count == 0)
        return;

    const int rows = top < count && top >= 0 ? std::min(count - top, kListRows) : 0;
    if (!lengthFont_)
        lengthFont_ = lengthFont();
    if (top != remembered_.top)
        restore(kListArea);
    remembered_.top = top;

    for (int i = 0; i < rows; ++i) {
        const int index = top + i;
        const PlaylistEntry& e = list.entries[static_cast<std::size_t>(index)];
        const int y = kListArea.top() + kListRowHeight * i;
        const bool selected = index == list.selected;
        const QColor pen = index == list.current ? kCurrentRow : kListText;
        const std::string_view name = FileNamePart(e.path);
        struct Cell {
            QRect box;
            QString text;
            const QFont& font;
            TextFont fontKind;
        };
        const Cell cells[2] = {
            {listNameColumn(i), QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
             listFont_, TextFont::list},
            {listLengthColumn(i), lengthText(e), *lengthFont_, TextFont::length},
        };
        for (const Cell& cell : cells) {
            if (showsAlready({cell.box, cell.text, pen, cell.fontKind, selected}))
                continue;
            painter().save();
            painter().setClipRect(cell.box);
            if (selected)
                painter().fillRect(cell.box, Qt::white); // the selection's opaque background
            painter().setFont(cell.font);
            painter().setPen(pen);
            // Both texts stand on the name's baseline, whatever their sizes.
            const QPoint baseline(cell.box.left(), y + QFontMetrics(listFont_).ascent());
            painter().drawText(baseline, cell.text);
            painter().restore();
            touched_.push_back(cell.box);
        }
    }
}

void PanelDisplay::drawRecorder(const RecorderValues& r)
{
    const long long minutes = r.positionMs / 60000;
    const long long seconds = (r.positionMs / 1000) % 60;
    if (r.formatShown) {
        painter().setFont(listFont_);
        painter().setPen(kRecorderText);
        if (r.channels != remembered_.channels || r.bits != remembered_.bits || r.rate != remembered_.rate)
            restore(kRecorderFormatArea);
        remembered_.channels = r.channels;
        remembered_.bits = r.bits;
        remembered_.rate = r.rate;
        const QString texts[3] = {r.channels == 2 ? QStringLiteral("S") : QStringLiteral("M"),
                                  r.bits == 16 ? QStringLiteral("16") : QStringLiteral(" 8"),
                                  QStringLiteral("%1K").arg(r.rate / 1000)};
        const int lefts[3] = {220, 245, 265};
        const auto box = [](int left) { return QRect(left, 210, 80, 14); };
        // The three boxes overlap, so they are remembered as one.
        const QRect all = box(lefts[0]).united(box(lefts[2]));
        if (!showsAlready(
                {all, texts[0] + u'|' + texts[1] + u'|' + texts[2], kRecorderText, TextFont::list})) {
            for (int i = 0; i < 3; ++i) {
                painter().drawText(box(lefts[i]), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                                   texts[i]);
                touched_.push_back(box(lefts[i]));
            }
        }
    }
    const auto digits =
        digitsOf(static_cast<int>(std::min<long long>(minutes, 99)), static_cast<int>(seconds));
    for (int i = 0; i < 4; ++i)
        digit(recorderDigit(clampDigit(digits[i])), kRecorderDigits[i]);
}

void PanelDisplay::drawSeekThumbAt(const QImage& skin, int x)
{
    begin(skin);
    restore(kSeekTrack);
    // The thumb's middle under the pointer, within the seek bar's span.
    x = std::clamp(x, kSeekStart, kSeekStart + kSeekSpan);
    dragThumbFrame_ = (dragThumbFrame_ + 1) % kThumbFrames;
    copy(thumbFrame(dragThumbFrame_, true), kThumbSize, mapping::seekThumb(x - kSeekStart).topLeft());
    end();
}

void PanelDisplay::clearListArea(const QImage& skin)
{
    begin(skin);
    restore(kListArea);
    end();
}

QString PanelDisplay::lengthText(const PlaylistEntry& e)
{
    int minutes = 0;
    int seconds = 0;
    if (!IsCdTrackPath(e.path) && e.length < 0)
        return QStringLiteral("--:--"); // a stream, whose length nobody knows
    if (IsCdTrackPath(e.path)) {
        const CdMinutesSeconds parts = CdLengthParts(e.length);
        minutes = parts.minutes;
        seconds = parts.seconds;
    } else {
        const double whole = std::isfinite(e.length) ? std::clamp(std::trunc(e.length), 0.0, 5999.0 * 60) : 0;
        const long long s = static_cast<long long>(whole);
        minutes = static_cast<int>(s / 60);
        seconds = static_cast<int>(s % 60);
    }
    const auto d = digitsOf(minutes, seconds);
    return QStringLiteral("%1%2:%3%4").arg(d[0]).arg(d[1]).arg(d[2]).arg(d[3]);
}

} // namespace tumbel
