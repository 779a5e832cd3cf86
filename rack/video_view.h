#pragma once
// The window of the visible player: the latest picture of the current entry, scaled into the
// window. It is a child of the panel and shown only for media with a picture.

#include <QImage>
#include <QWidget>

#include "platform/media.h"

namespace tumbel {

class VideoView : public QWidget {
public:
    explicit VideoView(QWidget* parent);

    // Copies the picture (the frame is only valid during the call) and repaints.
    void showFrame(const platform::VideoFrame& frame);
    const QImage& picture() const { return picture_; }

    // The place of the window on the panel: 90 by 77 dialog units at (5, 5), in pixels of the
    // panel's dialog font (6 by 13 pixel base units).
    static QRect placement();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// The visible player's pictures shown in a VideoView on `parent`: the player's picture handler
// is held from construction to destruction (the player outlives the panel).
class VideoFeed {
public:
    VideoFeed(platform::MediaPlayer& player, QWidget* parent);
    ~VideoFeed();
    VideoFeed(const VideoFeed&) = delete;
    VideoFeed& operator=(const VideoFeed&) = delete;

    VideoView* window() const { return window_; }

private:
    platform::MediaPlayer& player_;
    VideoView* window_; // owned by its parent widget
};

} // namespace tumbel
