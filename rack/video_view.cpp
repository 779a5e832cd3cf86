/*
 * Turns decoded frames from the media player into a letterboxed picture on the panel. The feed's
 * handler passes each frame to the view, which stores a copy and schedules a repaint; painting
 * reads only that copy.
 */
#include "video_view.h"

#include <QPainter>

namespace tumbel {

namespace {
// Dialog units to pixels: a quarter of the base width, an eighth of the base height.
constexpr int kBaseWidth = 6;
constexpr int kBaseHeight = 13;
int dluX(int units)
{
    // Integer division drops the fraction: 5 units give 30 / 4 = 7 pixels.
    return units * kBaseWidth / 4;
}
int dluY(int units)
{
    return units * kBaseHeight / 8;
}
} // namespace

VideoView::VideoView(QWidget* parent) : QWidget(parent)
{
    setGeometry(placement());
    // Qt no longer erases the background, so paintEvent must cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Video"));
    // An explicitly hidden child stays hidden when its parent is shown.
    hide();
}

QRect VideoView::placement()
{
    return {dluX(5), dluY(5), dluX(90), dluY(77)};
}

void VideoView::showFrame(const platform::VideoFrame& frame)
{
    // A rejected frame leaves the previous picture in place. Widening before the multiplication
    // keeps the byte count from overflowing int.
    if (frame.width <= 0 || frame.height <= 0 || frame.stride < frame.width * 4 ||
        frame.pixels.size() < static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(frame.height))
        return;
    picture_ =
        QImage(frame.pixels.data(), frame.width, frame.height, frame.stride, QImage::Format_ARGB32).copy();
    update();
}

void VideoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull())
        return;
    // A 640 by 480 picture in a 135 by 125 window becomes 135 by 101, starting 12 pixels down.
    const QSize size = picture_.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, picture_);
}

VideoFeed::VideoFeed(platform::MediaPlayer& player, QWidget* parent)
    : player_(player), window_(new VideoView(parent))
{
    player_.setVideoFrameHandler(
        [window = window_](const platform::VideoFrame& frame) { window->showFrame(frame); });
}

VideoFeed::~VideoFeed()
{
    // The handler holds a bare window pointer, so it must go before the parent deletes the window.
    player_.setVideoFrameHandler({});
}

} // namespace tumbel
