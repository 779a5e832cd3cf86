// The reference for the rack player's start and idle figures: the least a Qt Widgets program does
// to keep a frameless window of the player's size (320 x 285) on screen. It shows the window and
// waits in the event loop until it is ended; with --close-when-painted it ends once the window
// has been painted for the first time, printing when that paint ended ("painted at N ns" on the
// monotonic clock), as the player does with the same option.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

class Window : public QWidget {
public:
    explicit Window(bool closeWhenPainted)
        : QWidget(nullptr, Qt::FramelessWindowHint), close_(closeWhenPainted)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        if (!close_ || painted_)
            return;
        painted_ = true;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        std::printf("painted at %lld ns\n", static_cast<long long>(ns.count()));
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    bool close_;
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    const bool closeWhenPainted = argc > 1 && std::strcmp(argv[1], "--close-when-painted") == 0;
    QApplication app(argc, argv);
    Window window(closeWhenPainted);
    window.setWindowTitle(QStringLiteral("Reference"));
    window.setFixedSize(320, 285);
    window.show();
    return app.exec();
}
