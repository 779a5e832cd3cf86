#include "tray_companion.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <cstdio>

#include "ui/card_icon.h"

namespace brantel {
namespace {

// The control panel applet's own icon, so the tray shows what the control panel lists.
QIcon companionIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap;
        if (pixmap.loadFromData(ui::cardIconPng(size), "PNG"))
            icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

TrayCompanion::TrayCompanion(platform::messages::MessagePort port, bool showIcon, CompanionActions actions)
    : port_(std::move(port)), companion_(showIcon, std::move(actions)),
      notifier_(port_.fd(), [this] { drainPort(); })
{
    menu_.addAction(QStringLiteral("Open Control Panel"), this, [this] { companion_.openControlPanel(); });
    menu_.addAction(QStringLiteral("Open Player"), this, [this] { companion_.openPlayer(); });
    menu_.addSeparator();
    menu_.addAction(QStringLiteral("Quit"), this, [] { QCoreApplication::quit(); });

    icon_.setIcon(companionIcon());
    icon_.setToolTip(QStringLiteral("Ostrel AC97 Audio"));
    icon_.setContextMenu(&menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            companion_.iconClicked();
    });

    companion_.setIconListener([this] { showState(); });
    trayRecheck_.setInterval(kTrayRecheckMs);
    connect(&trayRecheck_, &QTimer::timeout, this, [this] { checkTray(); });
    checkTray();
    showState();
    // The port is watched from here on, so the answer of a sheet opened before us is heard.
    askOpenSheet();
}

TrayCompanion::~TrayCompanion()
{
    icon_.setContextMenu(nullptr);
    icon_.hide();
}

void TrayCompanion::drainPort()
{
    port_.dispatch([this](const Message& message) { companion_.handle(message); });
}

void TrayCompanion::showState()
{
    // Qt keeps the wish even without a tray, so the icon follows the state either way.
    icon_.setVisible(companion_.iconVisible());
}

void TrayCompanion::checkTray()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayRecheck_.stop();
        // A tray that appeared late gets the icon: showing it again registers it there.
        if (!trayAvailable_ && toldNoTray_ && companion_.iconVisible()) {
            icon_.hide();
            icon_.show();
        }
        trayAvailable_ = true;
        return;
    }
    if (!toldNoTray_)
        std::fprintf(stderr,
                     "brantel: no system tray is available; running without an icon until one appears\n");
    toldNoTray_ = true;
    if (!trayRecheck_.isActive())
        trayRecheck_.start();
}

} // namespace brantel
