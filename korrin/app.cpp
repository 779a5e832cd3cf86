/*
 * Chooses between a windowless removal and the dialog; both paths reach removeDriverInfs with the
 * same root, clock and observer.
 */
#include "app.h"

#include <QEventLoop>
#include <QTimer>

#include "remove_dialog.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;

class ForwardProgress final : public ProgressSink {
public:
    explicit ForwardProgress(ProgressSink* observer) : observer_(observer) {}
    void setProgress(int percent) override
    {
        if (observer_)
            observer_->setProgress(percent);
    }

private:
    ProgressSink* observer_;
};

int runSilently(const Environment& environment)
{
    ForwardProgress progress(environment.observer);
    removeDriverInfs(environment.systemRoot, progress);
    QEventLoop loop;
    bool waited = false;
    environment.delay.after(1000ms, &loop, [&] {
        waited = true;
        loop.quit();
    });
    // If the callback already ran inside after(), quit() came before exec() and had no effect, so
    // entering the loop now would never return.
    if (!waited)
        loop.exec();
    return 0;
}

} // namespace

int run(std::span<const std::string> arguments, const Environment& environment)
{
    // This is a substring match, so "--show" also selects the silent run.
    if (optionGiven(arguments, "-s"))
        return runSilently(environment);
    CRemoveDlg dialog(environment.systemRoot, environment.delay, environment.observer);
    QTimer::singleShot(0, &dialog, &CRemoveDlg::run);
    dialog.exec();
    return 0;
}

} // namespace korrin
