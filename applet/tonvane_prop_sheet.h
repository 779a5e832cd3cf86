#pragma once
// CTonvanePropSheet: the applet's property sheet. It decides which pages exist (Sound Effect,
// Equalizer, the two Speaker pages for the 6-channel codec, SPDIF-In when the driver's mixer has
// the S/PDIF input, General), keeps the driver's mixer open while its window lives with itself
// as notification target, hands mixer changes to the pages whose windows exist, and tells the
// tray companion its window when it opens and 0 when it closes. While its window lives it holds a
// message port of its own where a companion started later asks for the window. When the driver
// comes back after going away, the pages read their mixer switches again. UI thread only.

#include <memory>

#include "applet_context.h"
#include "equalizer_page.h"
#include "general_page.h"
#include "platform/messages.h"
#include "sound_effect_page.h"
#include "spdif_in_page.h"
#include "speaker_config_page.h"
#include "speaker_test_page.h"
#include "ui/fd_notifier.h"
#include "ui/property_sheet.h"

namespace zelmora {

class CTonvanePropSheet : public ui::PropertySheet, private platform::MixerNotificationSink {
public:
    CTonvanePropSheet(AppletContext& context, const QString& caption, QWidget* parent = nullptr,
                      int selectPage = 0);
    ~CTonvanePropSheet() override;

    // MM_MIXM_CONTROL_CHANGE: a control of the driver's mixer changed.
    void OnMixerControlChange(std::uint32_t mixerHandle, std::uint32_t controlId);

    CSndEfctPage m_sndEfctPage;
    CEqualizerPage m_equalizerPage;
    CSpkCfgPage m_spkCfgPage;
    CSpkTestPage m_spkTestPage;
    CSpdifInPage m_spdifInPage;
    CGeneralPage m_generalPage;

protected:
    bool onInitDialog() override;
    void onDestroy() override;

private:
    void mixerControlChanged(const platform::MixerControlChange& change) override;
    void mixerDriverBack() override;
    // The S/PDIF and speaker switches of the pages in the sheet, found in the open mixer; a
    // switch not found is marked absent.
    void findMixerControls();
    void tellTray(std::uint64_t window);
    void openSheetPort();
    void closeSheetPort();

    AppletContext& m_context;
    QString m_strSndEfctTitle;
    QString m_strEqualizerTitle;
    QString m_strSpkCfgTitle;
    QString m_strSpkTestTitle;
    QString m_strSpdifInTitle;
    QString m_strGeneralTitle;
    std::unique_ptr<ui::FdNotifier> m_mixerNotifier;
    std::unique_ptr<platform::messages::MessagePort> m_sheetPort;
    std::unique_ptr<ui::FdNotifier> m_sheetPortNotifier; // after the port: it reads from it
};

} // namespace zelmora
