#pragma once
// The removal dialog: an icon and a progress bar that follows the scan. Built from template 102.

#include <QDialog>
#include <filesystem>

#include "delay.h"
#include "scanner.h"

class QProgressBar;

namespace korrin {

class CRemoveDlg : public QDialog {
public:
    // `observer`, when given, sees every progress step as well (tests).
    CRemoveDlg(std::filesystem::path systemRoot, Delay& delay, ProgressSink* observer = nullptr,
               QWidget* parent = nullptr);

    // The work: remove the driver's files with the bar following, then keep the bar at 100 for a
    // second and end the dialog with the OK result. Blocks the UI thread for the scan only.
    void run();

private:
    class BarProgress;

    std::filesystem::path systemRoot_;
    Delay& delay_;
    ProgressSink* observer_;
    QProgressBar* progress_ = nullptr;
};

} // namespace korrin
