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

// Calls `found` with the applet's modal window once it is up, or with null when none came.
void whenShown(std::function<void(QWidget*)> found, int left = kLooks)
{
    QWidget* window = QApplication::activeModalWidget();
    if (window && window->isVisible()) {
        found(window);
        return;
    }
    if (left == 0) {
        found(nullptr);
        return;
    }
    QTimer::singleShot(0, [found = std::move(found), left] { whenShown(found, left - 1); });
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
    QTimer::singleShot(0, [directory, done = std::move(done)] {
        whenShown([directory, done](QWidget* window) {
            if (!window) {
                done(CaptureResult{{}, QStringLiteral("the applet showed no window")});
                return;
            }
            done(capture(*window, directory));
            window->close();
        });
    });
}

void closeModalWindowWhenShown(std::function<void(bool shown)> done)
{
    QTimer::singleShot(0, [done = std::move(done)] {
        whenShown([done](QWidget* window) {
            done(window != nullptr);
            if (window)
                window->close();
        });
    });
}

} // namespace cplhost
