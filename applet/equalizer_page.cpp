#include "equalizer_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <optional>

#include "res/resources.h"
#include "ui/switch_button.h"

namespace zelmora {
namespace {

constexpr int kMinPosition = -12;
constexpr int kMaxPosition = 12;
constexpr std::uint32_t kWholeRecordId = 39;

// The driver's whole record; nullopt when the driver does not answer.
std::optional<drvctl::EqualizerRecord> readRecord(drvctl::DriverLink& link)
{
    drvctl::EqualizerRecord::Bytes bytes{};
    if (!link.GetEqualizer(kWholeRecordId, bytes))
        return std::nullopt;
    return drvctl::EqualizerRecord::decode(bytes);
}

} // namespace

CEqualizerPage::CEqualizerPage(AppletContext& context)
    : PropertyPage(res::kEqualizerTemplate), m_context(context)
{
}

QString CEqualizerPage::frequencyText(std::int32_t hertz)
{
    return hertz >= 1000 ? QStringLiteral("%1K").arg(hertz / 1000) : QString::number(hertz);
}

void CEqualizerPage::onInitDialog()
{
    for (int band = 0; band < drvctl::kEqualizerBands; ++band) {
        m_ctlFrequency[band] = control<QLabel>(frequencyLabelId(band));
        m_ctlBand[band] = control<ui::TrackBar>(kFirstSliderId + band);
    }
    m_ctlReset = control<QPushButton>(kResetId);
    m_ctlEnable = control<QCheckBox>(kOnId);

    // Without an equalizer in the driver the record stays zeroed: every label reads "0", every
    // slider sits in the middle and "ON" is clear, and only the labels stay enabled.
    if (auto driverRecord = readRecord(m_context.link)) {
        m_eqRecord = *driverRecord;
    } else {
        m_ctlEnable->setEnabled(false);
        for (ui::TrackBar* slider : m_ctlBand)
            slider->setEnabled(false);
        m_ctlReset->setEnabled(false);
    }

    for (int band = 0; band < drvctl::kEqualizerBands; ++band) {
        ui::TrackBar* slider = m_ctlBand[band];
        // An upright trackbar has its minimum at the top, and Up moves towards it.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
        slider->setRange(kMinPosition, kMaxPosition);
        slider->setTickInterval(1);
        slider->setSingleStep(1);
        slider->scrolled = [this, band](ui::TrackBarCode code, int position) {
            OnSliderScroll(band, code, position);
        };
    }
    ui::onUserToggle(*m_ctlEnable, window(), [this](bool) { OnEnableClicked(); });
    QObject::connect(m_ctlReset, &QPushButton::clicked, window(), [this] { OnResetClicked(); });

    refreshDisplay();
}

void CEqualizerPage::OnSliderScroll(int band, ui::TrackBarCode, int position)
{
    // The track bar reports the dragged position for a drag and its release and the thumb's
    // position for every other step: the position each notification stands for. Every
    // notification writes, so the driver follows the thumb while it is dragged; nothing is
    // read back.
    const std::int32_t gain = -100 * position;
    m_eqRecord.setGain(band, gain);
    std::array<std::uint8_t, 4> value{};
    for (std::size_t i = 0; i < value.size(); ++i)
        value[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(gain) >> (8 * i));
    m_context.link.SetEqualizer(drvctl::equalizerGainId(band), value);
}

void CEqualizerPage::OnEnableClicked()
{
    m_eqRecord.setEnabled(m_ctlEnable->isChecked());
    writeWholeRecord();
}

void CEqualizerPage::OnResetClicked()
{
    // Reset also switches the equalizer off.
    m_eqRecord.setEnabled(false);
    for (int band = 0; band < drvctl::kEqualizerBands; ++band)
        m_eqRecord.setGain(band, 0);
    writeWholeRecord();
}

void CEqualizerPage::writeWholeRecord()
{
    m_context.link.SetEqualizer(kWholeRecordId, m_eqRecord.encode());
    if (auto driverRecord = readRecord(m_context.link))
        m_eqRecord = *driverRecord;
    refreshDisplay();
}

void CEqualizerPage::refreshDisplay()
{
    for (int band = 0; band < drvctl::kEqualizerBands; ++band) {
        const QString frequency = frequencyText(m_eqRecord.frequency(band));
        m_ctlFrequency[band]->setText(frequency);
        m_ctlBand[band]->setValue(sliderPosition(m_eqRecord.gain(band)));
    }
    ui::showChecked(*m_ctlEnable, m_eqRecord.values[0] != 0);
}

} // namespace zelmora
