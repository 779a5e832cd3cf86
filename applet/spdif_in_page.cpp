/*
 * Fills the S/PDIF input fields from one status word read through the context's link, and ties a
 * checkbox to a mixer switch. Window creation and a relock both go through refreshStatus, which
 * rewrites all three labels together. The checkbox takes its state from the mixer, at start-up and
 * on change notices, and a user's toggle is written back at once. The control description must be
 * filled in before the window is made, because start-up reads through it.
 */
#include "spdif_in_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "button_caption.h"
#include "res/device_pages_resources.h"
#include "res/resources.h"
#include "ui/string_table.h"
#include "ui/switch_button.h"

namespace zelmora {
namespace {

// The status word of the S/PDIF receiver.
constexpr std::uint32_t kLocked = 1u << 30;
constexpr std::uint32_t kNoCopy = 1u << 1;
constexpr int kRateShift = 24;
constexpr std::uint32_t kRateMask = 0xF;

// The rate a locked receiver reports; "-----" for a code without a name.
QString rateText(std::uint32_t status)
{
    // The mask drops the lock flag, which the shift leaves at bit 6: 0x42000000 becomes 0x42, then
    // 2, so 48KHz.
    switch ((status >> kRateShift) & kRateMask) {
    case 0:
        return QStringLiteral("44.1KHz");
    case 2:
        return QStringLiteral("48KHz");
    case 3:
        return QStringLiteral("32KHz");
    default:
        return QStringLiteral("-----");
    }
}

QString text(int id)
{
    return ui::loadString(res::devicePageStrings(), id);
}

} // namespace

CSpdifInPage::CSpdifInPage(AppletContext& context)
    : PropertyPage(res::kSpdifInTemplate), m_spdifControl(drvctl::MixerControlDescription::absent()),
      m_context(context)
{
}

void CSpdifInPage::onInitDialog()
{
    m_ctlMonitor = control<QCheckBox>(kMonitorId);
    m_ctlStatus = control<QLabel>(kStatusId);
    m_ctlRate = control<QLabel>(kRateId);
    m_ctlCopy = control<QLabel>(kCopyId);
    setWrappedCaption(*m_ctlMonitor, m_ctlMonitor->text());

    refreshStatus();
    std::uint32_t monitor = 0;
    // A failed read disables the checkbox, so the user cannot toggle a switch whose state is
    // unknown.
    if (m_context.mixer.GetControlValue(m_spdifControl, monitor))
        ui::showChecked(*m_ctlMonitor, monitor != 0);
    else
        m_ctlMonitor->setEnabled(false);

    ui::onUserToggle(*m_ctlMonitor, window(), [this](bool) { OnMonitorClicked(); });
    // Using the window as context object ends the connection when the window is destroyed.
    QObject::connect(control<QPushButton>(kAutoLockId), &QPushButton::clicked, window(),
                     [this] { OnAutoLock(); });
}

void CSpdifInPage::OnMonitorClicked()
{
    const bool on = m_ctlMonitor->isChecked();
    // The checkbox has already flipped when this runs, so the state to restore is the opposite of
    // the one just read.
    if (!m_context.mixer.SetControlValue(m_spdifControl, on ? 1 : 0))
        ui::showChecked(*m_ctlMonitor, !on); // the monitor stays as it was
}

void CSpdifInPage::OnAutoLock()
{
    // The receiver needs a moment to find the signal before its status means anything.
    m_context.link.RelockSpdifIn();
    waitMoreThan(*m_pClock, kSettleUnits);
    refreshStatus();
}

void CSpdifInPage::refreshStatus()
{
    std::uint32_t status = 0;
    if (!m_context.link.GetSpdifInStatus(status)) {
        m_ctlStatus->setText(text(res::IDS_SPDIF_UNLOCK));
        // Three dashes mark a failed status read; five mark an unlocked receiver or an unnamed
        // rate code.
        m_ctlRate->setText(QStringLiteral("---"));
        m_ctlCopy->setText(text(res::IDS_SPDIF_NO_COPY));
        return;
    }
    if (status & kLocked) {
        m_ctlStatus->setText(text(res::IDS_SPDIF_LOCK));
        m_ctlRate->setText(rateText(status));
    } else {
        m_ctlStatus->setText(text(res::IDS_SPDIF_UNLOCK));
        m_ctlRate->setText(QStringLiteral("-----"));
    }
    // Tested whether locked or not; a clear bit empties the label, removing text from an earlier
    // refresh.
    m_ctlCopy->setText((status & kNoCopy) ? text(res::IDS_SPDIF_NO_COPY) : QString());
}

void CSpdifInPage::OnMixerControlChange(std::uint32_t, std::uint32_t controlId)
{
    // Counted before the window check, so notices that change nothing on screen are included.
    ++m_nMixerChanges;
    if (!hasWindow())
        return; // nothing shown yet: start-up reads the switch when the window is made
    std::uint32_t monitor = 0;
    if (controlId == m_spdifControl.control.controlId &&
        m_context.mixer.GetControlValue(m_spdifControl, monitor))
        ui::showChecked(*m_ctlMonitor, monitor != 0);
}

} // namespace zelmora
