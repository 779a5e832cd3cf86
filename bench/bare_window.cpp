// The reference for the rack player's idle figures: the least a Qt Widgets program does to keep a
// frameless window of the player's size (320 x 285) on screen. It shows the window and waits in
// the event loop until it is ended.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("Reference"));
    window.setFixedSize(320, 285);
    window.show();
    return app.exec();
}
