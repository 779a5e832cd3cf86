#pragma once
// The Equalizer page: the driver's ten-band graphic equalizer. One upright slider per band
// (±12 dB in 1 dB steps, +12 dB at the top), the "ON" switch for the whole equalizer and
// "Reset". The band frequencies come from the driver's record and are shown under the sliders.
//
// The page keeps its own copy of the driver's 120-byte record: read once when the window is
// made, kept current by every slider write (without reading back), replaced by what the driver
// returns after "ON" and "Reset". Nothing is written when the page is left. UI thread only.

#include <array>

#include "applet_context.h"
#include "drvctl/equalizer.h"
#include "ui/property_page.h"
#include "ui/track_bar.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace zelmora {

class CEqualizerPage : public ui::PropertyPage {
public:
    explicit CEqualizerPage(AppletContext& context);

    // Control ids of template 137.
    static constexpr int kOnId = 1054;
    static constexpr int kResetId = 1047;
    static constexpr int kFirstSliderId = 1033; // band k: 1033 + k
    // The frequency label under band k's slider (1048..1053, 1055..1058: 1054 is "ON").
    static constexpr int frequencyLabelId(int band) { return band < 6 ? 1048 + band : 1049 + band; }

    // The slider position of a gain (1/100 dB): the top (-12) is +12 dB.
    static int sliderPosition(std::int32_t gain) { return -(gain / 100); }
    // The label text of a band frequency in Hz: "%dK" from 1000 Hz on, "%d" below.
    static QString frequencyText(std::int32_t hertz);

    const drvctl::EqualizerRecord& record() const { return m_eqRecord; }

protected:
    void onInitDialog() override;

private:
    void OnSliderScroll(int band, ui::TrackBarCode code, int position);
    void OnEnableClicked();
    void OnResetClicked();
    // Writes the whole record, reads it back (keeping the written one when the read fails) and
    // shows the result.
    void writeWholeRecord();
    void refreshDisplay();

    AppletContext& m_context;
    std::array<QLabel*, drvctl::kEqualizerBands> m_ctlFrequency{};
    QPushButton* m_ctlReset = nullptr;
    std::array<ui::TrackBar*, drvctl::kEqualizerBands> m_ctlBand{};
    QCheckBox* m_ctlEnable = nullptr;
    drvctl::EqualizerRecord m_eqRecord;
};

} // namespace zelmora
