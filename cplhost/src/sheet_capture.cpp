#include "sheet_capture.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace cplhost {
namespace {

// How often the host looks again for a window that has not appeared yet before giving up; each
// look waits for the event loop to go idle, not for time to pass.
constexpr int kLooks = 1000;

bool save(QWidget& window, const QString& path)
{
    QApplication::processEvents();
    return window.grab().save(path, "PNG");
}

CaptureResult capture(QWidget& window, const QString& directory)
{
    CaptureResult result;
    if (!QDir().mkpath(directory)) {
        result.error = QStringLiteral("cannot create %1").arg(directory);
        return result;
    }
    const QDir dir(directory);
    auto* tabs = window.findChild<QTabWidget*>();
    const int count = tabs ? tabs->count() : 1;
    for (int i = 0; i < count; ++i) {
        QString title = window.windowTitle();
        if (tabs) {
            tabs->setCurrentIndex(i);
            title = tabs->tabText(i);
        }
        const QString path = dir.filePath(screenshotName(i, title));
        if (!save(window, path)) {
            result.error = QStringLiteral("cannot write %1").arg(path);
            return result;
        }
        result.saved << path;
    }
    return result;
}

void look(const QString& directory, std::function<void(const CaptureResult&)> done, int left)
{
    QWidget* window = QApplication::activeModalWidget();
    if (!window || !window->isVisible()) {
        if (left == 0) {
            done(CaptureResult{{}, QStringLiteral("the applet showed no window")});
            return;
        }
        QTimer::singleShot(0, [directory, done = std::move(done), left] { look(directory, done, left - 1); });
        return;
    }
    done(capture(*window, directory));
    window->close();
}

} // namespace

QString screenshotName(int index, const QString& title)
{
    QString name = title;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return QStringLiteral("%1-%2.png").arg(index + 1, 2, 10, QLatin1Char('0')).arg(name);
}

void captureModalWindowWhenShown(const QString& directory, std::function<void(const CaptureResult&)> done)
{
    QTimer::singleShot(0, [directory, done = std::move(done)] { look(directory, done, kLooks); });
}

} // namespace cplhost
