/*
 * Builds the removal dialog from its template and runs the removal on the UI thread, passing each
 * progress step to the bar and then to the observer. The work starts in run(), called by a timer
 * in app.cpp or by the button, and ends the dialog through the delay.
 */
#include "remove_dialog.h"

#include <QProgressBar>
#include <QPushButton>

#include "resources.h"
#include "ui/dialog_builder.h"

namespace korrin {

using namespace std::chrono_literals;

class CRemoveDlg::BarProgress final : public ProgressSink {
public:
    BarProgress(QProgressBar* bar, ProgressSink* observer) : bar_(bar), observer_(observer) {}

    void setProgress(int percent) override
    {
        // QProgressBar repaints at once when its value changes, so the bar moves even though
        // the scan keeps the event loop busy.
        if (bar_)
            bar_->setValue(percent);
        if (observer_)
            observer_->setProgress(percent);
    }

private:
    QProgressBar* bar_;
    ProgressSink* observer_;
};

CRemoveDlg::CRemoveDlg(std::filesystem::path systemRoot, Delay& delay, ProgressSink* observer,
                       QWidget* parent)
    : QDialog(parent), systemRoot_(std::move(systemRoot)), delay_(delay), observer_(observer)
{
    ui::buildDialog(*this, kRemoveDialog, appIcon);
    setWindowIcon(appIcon(kAppIconId));
    progress_ = ui::control<QProgressBar>(*this, kProgressId);
    if (auto* go = ui::control<QPushButton>(*this, kGoButtonId))
        connect(go, &QPushButton::clicked, this, &CRemoveDlg::run);
}

void CRemoveDlg::run()
{
    BarProgress progress(progress_, observer_);
    removeDriverInfs(systemRoot_, progress);
    // The sink above is gone by the time this fires, so the callback captures only the dialog,
    // which is also the context that cancels it.
    delay_.after(1000ms, this, [this] { done(QDialog::Accepted); });
}

} // namespace korrin
