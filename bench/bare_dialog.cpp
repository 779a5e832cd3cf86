// The reference for cplhost's start-up: the least a Qt Widgets program does to show a dialog
// (application object, one modal dialog with a label and a button), timed the same way as the
// host: the first complete paint of the dialog ends it ("painted at N ns", monotonic clock), then
// the dialog closes.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>

#include "host_application.h"

int main(int argc, char** argv)
{
    cplhost::HostApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Reference");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("A bare dialog"));
    layout->addWidget(new QPushButton("OK"));
    std::chrono::steady_clock::time_point paintedAt;
    app.whenModalWindowPainted([&](QWidget* window) {
        paintedAt = std::chrono::steady_clock::now();
        if (window)
            window->close();
    });
    dialog.exec();
    if (paintedAt == std::chrono::steady_clock::time_point{})
        return 1;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(paintedAt.time_since_epoch());
    std::printf("painted at %lld ns\n", static_cast<long long>(ns.count()));
    return 0;
}
