#pragma once
// Screenshots of an applet's window for headless runs and documentation: once the applet's
// modal window is up, each of its tabs is shown in turn and saved as DIR/NN-<title>.png
// (NN from 01, in tab order), then the window is closed as its close box would. A window
// without tabs is saved once under its own title. UI thread only.

#include <QString>
#include <QStringList>
#include <functional>

namespace cplhost {

struct CaptureResult {
    QStringList saved; // paths, in the order written
    QString error;     // empty when every page was saved
};

// Arms the capture; it runs from the event loop of the applet's modal window and reports
// through `done` before closing the window.
void captureModalWindowWhenShown(const QString& directory, std::function<void(const CaptureResult&)> done);

// Closes the applet's modal window as soon as it is shown (for start-up timing and smoke runs);
// `done` says whether a window appeared.
void closeModalWindowWhenShown(std::function<void(bool shown)> done);

// The file name a page gets: "NN-<title>.png", the title with path separators replaced.
QString screenshotName(int index, const QString& title);

} // namespace cplhost
