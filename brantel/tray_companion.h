#pragma once
// The running companion: its message port watched by the event loop, the Companion state fed
// from it, and the tray icon with its menu as a thin view of that state. At start it asks a
// control panel sheet that is already open for its window.
//
// When the desktop has no system tray the companion keeps running and keeps its state (it says
// so once on standard error). Qt does not announce a tray that appears later, so while there is
// none the companion looks again now and then and shows its icon once one is there. That finds an
// X11 tray; whether a StatusNotifier desktop is there Qt decides once, when the first icon is made.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "companion.h"
#include "platform/messages.h"
#include "ui/fd_notifier.h"

namespace brantel {

class TrayCompanion : public QObject {
public:
    // `port`: the registered "BrantelClass" port (the companion keeps it for its lifetime).
    TrayCompanion(platform::messages::MessagePort port, bool showIcon, CompanionActions actions);
    ~TrayCompanion() override;

    const Companion& state() const { return companion_; }
    QSystemTrayIcon& icon() { return icon_; }
    QMenu& menu() { return menu_; }
    bool trayAvailable() const { return trayAvailable_; }

    // How often a missing tray is looked for again.
    static constexpr int kTrayRecheckMs = 5000;

private:
    void drainPort();
    void showState();
    void checkTray();

    platform::messages::MessagePort port_;
    Companion companion_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    QTimer trayRecheck_;
    bool trayAvailable_ = false;
    bool toldNoTray_ = false;
    ui::FdNotifier notifier_; // last: it calls into everything above
};

} // namespace brantel
