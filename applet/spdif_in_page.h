#pragma once
// The SPDIF-In page: the S/PDIF input's state (locked or not, sampling rate, copy protection),
// "Auto Lock" that asks the receiver to lock onto the incoming signal again, and the switch of
// real-time monitoring of the input (the ON/OFF control of the mixer's "SPDIF" recording source).
//
// The status fields change only when the window is made and after "Auto Lock": there is no
// timer. The monitor switch also follows changes other programs make in the mixer, and snaps
// back when the mixer refuses a change. UI thread only; the wait after "Auto Lock" blocks it.

#include <cstdint>

#include "applet_context.h"
#include "settle_clock.h"
#include "ui/property_page.h"

class QCheckBox;
class QLabel;

namespace zelmora {

class CSpdifInPage : public ui::PropertyPage {
public:
    explicit CSpdifInPage(AppletContext& context);

    // Control ids of template 108.
    static constexpr int kAutoLockId = 1014;
    static constexpr int kMonitorId = 1016;
    static constexpr int kStatusId = 1019;
    static constexpr int kRateId = 1020;
    static constexpr int kCopyId = 1021;

    // How long "Auto Lock" lets the receiver settle: more than this many 100-ns units (50 ms).
    static constexpr std::int64_t kSettleUnits = 500000;

    // The clock the settle wait runs on; the system's by default. Set before the window exists.
    void setSettleClock(SettleClock& clock) { m_pClock = &clock; }

    // A control of the driver's mixer changed (the sheet calls this only while the page's
    // window exists).
    void OnMixerControlChange(std::uint32_t mixerHandle, std::uint32_t controlId);

    // The ON/OFF switch of the "SPDIF" recording source, filled in by the sheet; size 0 and id -1
    // when the mixer has none.
    drvctl::MixerControlDescription m_spdifControl;

    // How many mixer changes reached the page.
    int mixerChangesSeen() const { return m_nMixerChanges; }

protected:
    void onInitDialog() override;

private:
    void OnMonitorClicked();
    void OnAutoLock();
    void refreshStatus();

    AppletContext& m_context;
    SystemSettleClock m_systemClock;
    SettleClock* m_pClock = &m_systemClock;
    QCheckBox* m_ctlMonitor = nullptr;
    QLabel* m_ctlStatus = nullptr;
    QLabel* m_ctlRate = nullptr;
    QLabel* m_ctlCopy = nullptr;
    int m_nMixerChanges = 0;
};

} // namespace zelmora
