// A small applet library that the host tests load: two applets, every message written to the
// file CPLHOST_PROBE_LOG names, a refusal on CPL_INIT when CPLHOST_PROBE_REFUSE is set, and on
// CPL_DBLCLK a modal window with two tabs (none when CPLHOST_PROBE_NO_WINDOW is set) whose pages
// append the steady-clock time in nanoseconds to the file CPLHOST_PROBE_PAINTS names each time
// they have been painted.
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpl/cpl.h"

namespace {

void logMessage(std::uint32_t message, std::intptr_t p1, std::intptr_t p2)
{
    const char* path = std::getenv("CPLHOST_PROBE_LOG");
    if (!path || message == cpl::CPL_LOADRESOURCE)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        // The record pointers of the inquiries differ from run to run; only say one was given.
        const bool pointer = message == cpl::CPL_INQUIRE || message == cpl::CPL_NEWINQUIRE;
        std::fprintf(f, "%u %ld %s\n", message, static_cast<long>(p1),
                     pointer ? (p2 ? "record" : "null") : std::to_string(p2).c_str());
        std::fclose(f);
    }
}

class PaintStampedLabel final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        const char* path = std::getenv("CPLHOST_PROBE_PAINTS");
        if (!path)
            return;
        if (FILE* f = std::fopen(path, "a")) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(
                f, "%lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fclose(f);
        }
    }
};

int copy(cpl::ResourceRequest& request, const QByteArray& bytes)
{
    request.size = static_cast<std::size_t>(bytes.size());
    if (request.size > request.capacity)
        return 0;
    std::memcpy(request.buffer, bytes.constData(), request.size);
    return 1;
}

int loadResource(cpl::ResourceRequest& request)
{
    if (request.kind == cpl::ResourceKind::Icon && request.id == 5) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return copy(request, png);
    }
    if (request.kind != cpl::ResourceKind::String)
        return 0;
    switch (request.id) {
    case 10:
        return copy(request, "Probe One");
    case 11:
        return copy(request, QByteArray("First probe applet, with a description long enough that the host "
                                        "has to ask twice for it: ") +
                                 QByteArray(300, 'x'));
    case 20:
        return copy(request, "Probe Two");
    case 21:
        return copy(request, "Second probe applet");
    default:
        return 0;
    }
}

void showWindow()
{
    if (std::getenv("CPLHOST_PROBE_NO_WINDOW"))
        return;
    QDialog dialog;
    dialog.setWindowTitle("Probe");
    auto* tabs = new QTabWidget(&dialog);
    tabs->addTab(new PaintStampedLabel("first page"), "One");
    tabs->addTab(new PaintStampedLabel("second page"), "Two/Three");
    tabs->resize(200, 120);
    dialog.resize(220, 140);
    dialog.exec();
}

} // namespace

CPL_EXPORT std::int32_t CPlApplet(cpl::WindowHandle, std::uint32_t message, std::intptr_t p1,
                                  std::intptr_t p2)
{
    logMessage(message, p1, p2);
    switch (message) {
    case cpl::CPL_INIT:
        return std::getenv("CPLHOST_PROBE_REFUSE") ? 0 : 1;
    case cpl::CPL_GETCOUNT:
        return 2;
    case cpl::CPL_INQUIRE: {
        auto* info = reinterpret_cast<cpl::CplInfo*>(p2);
        *info = p1 == 0 ? cpl::CplInfo{5, 10, 11, 100} : cpl::CplInfo{5, 20, 21, 200};
        return 0;
    }
    case cpl::CPL_DBLCLK:
        showWindow();
        return 0;
    case cpl::CPL_LOADRESOURCE:
        return loadResource(*reinterpret_cast<cpl::ResourceRequest*>(p2));
    default:
        return 0;
    }
}
