/*
 * Runs the borderless top-level window around the panel: sizing and placing it, clipping it to an
 * outline, dragging it and reporting its close. A drag passes through beginMove(), continueMove()
 * and endMove(), which share an optional offset that is set only when the system does not take
 * over the move; without it the later calls change nothing. Two free functions convert between
 * stored screen pixels and window units.
 */
#include "main_frame.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QRegion>
#include <QWindow>
#include <cmath>

#include "res/program_icon.h"
#include "resource_module.h"
#include "skin_layout.h"
#include "vorlane_view.h"

namespace tumbel {

QPoint placeOnScreen(QPoint wantedPixels, QSize screen, qreal scale)
{
    // The range check works in screen pixels and only its result is turned into units. At scale
    // 1.5 a screen 1920 units wide has 2880 pixels: a wanted x of 3000 becomes 2880 / 3 = 960
    // pixels and returns 640 units, while 2880 itself stays and returns 1920.
    const auto fix = [](int value, int size) { return value < 0 || value > size ? size / 3 : value; };
    const auto pixels = [scale](int units) { return static_cast<int>(std::lround(units * scale)); };
    const auto units = [scale](int pixels) { return static_cast<int>(std::lround(pixels / scale)); };
    return {units(fix(wantedPixels.x(), pixels(screen.width()))),
            units(fix(wantedPixels.y(), pixels(screen.height())))};
}

QPoint toScreenPixels(QPoint windowPosition, qreal scale)
{
    return {static_cast<int>(std::lround(windowPosition.x() * scale)),
            static_cast<int>(std::lround(windowPosition.y() * scale))};
}

CMainFrame::CMainFrame() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    // Qt no longer erases the background first, so paintEvent() must cover every pixel that the
    // panel does not.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("tumbel"));
    const QImage icon = embeddedImage(res::programIconPixels(), res::kProgramIconSize, res::kProgramIconSize,
                                      QImage::Format_ARGB32);
    setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}

void CMainFrame::setView(CVorlaneView* view)
{
    view_ = view;
    // The panel sits inside the one-pixel border and fills the rest of the window.
    view_->move(1, 1);
    view_->resize(width() - 2, height() - 2);
}

void CMainFrame::postClose()
{
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CMainFrame::placeAndShow(QPoint at, bool windows95)
{
    const QSize size = windows95 ? layout::kFrameSizeWindows95 : layout::kFrameSize;
    setFixedSize(size);
    if (view_)
        view_->setGeometry(1, 1, size.width() - 2, size.height() - 2);
    move(at);
    show();
    raise();
}

void CMainFrame::applyOutline()
{
    QPolygon outline;
    for (const QPoint& p : layout::kWindowOutline)
        outline << p;
    setMask(QRegion(outline, Qt::OddEvenFill));
}

void CMainFrame::beginMove(QPoint globalPointer)
{
    QWindow* window = windowHandle();
    if (window && window->startSystemMove())
        return;
    // The pointer's distance from the window's corner, constant during the drag: grabbed at (110,
    // 60) with the window at (100, 50) it is (10, 10), so a pointer at (210, 160) puts the window
    // at (200, 150).
    manualMoveOffset_ = globalPointer - pos();
}

void CMainFrame::continueMove(QPoint globalPointer)
{
    if (manualMoveOffset_)
        move(globalPointer - *manualMoveOffset_);
}

void CMainFrame::endMove()
{
    manualMoveOffset_.reset();
}

void CMainFrame::paintEvent(QPaintEvent*)
{
    // The thin frame border around the panel; the panel paints everything inside it.
    QPainter p(this);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::black);
    // A one-pixel pen draws the right and bottom edges just outside the rectangle's size, so it
    // shrinks by one to keep them in the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CMainFrame::mousePressEvent(QMouseEvent* event)
{
    // Presses on the border move the window too.
    if (event->button() == Qt::LeftButton)
        beginMove(event->globalPosition().toPoint());
}

void CMainFrame::mouseMoveEvent(QMouseEvent* event)
{
    continueMove(event->globalPosition().toPoint());
}

void CMainFrame::mouseReleaseEvent(QMouseEvent*)
{
    endMove();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        // Set before the callback runs, so a close raised from inside it does not start the
        // shutdown twice.
        closing_ = true;
        if (onClose_)
            onClose_();
    }
    event->accept();
}

} // namespace tumbel
