#pragma once
// CSndEfctPage, the Sound Effect page: the reverb environment (none, one of the 26 presets, or
// the record the user saved, "<Customized>"), the Properties Editor that tunes it, karaoke voice
// cancellation and key shift, and automatic gain control. Every change goes to the driver at
// once. The page reads the driver once, when its window is made, and is the only keeper of the
// registry value "Custom Properties" (the saved listener record). UI thread only.

#include <cstdint>
#include <functional>

#include "applet_context.h"
#include "drvctl/listener.h"
#include "prop_edit_dlg.h"
#include "ui/property_page.h"
#include "ui/up_down.h"

namespace zelmora {

class CSndEfctPage : public ui::PropertyPage {
public:
    explicit CSndEfctPage(AppletContext& context);

    // Where the saved listener record lives (local machine), and its value name.
    static constexpr const char* kCustomKey = "Software\\Ostrel\\AC97 Audio";
    static constexpr const char* kCustomValue = "Custom Properties";

    // The combo's items past the 26 presets.
    static constexpr int kItemNone = 0;
    static constexpr int kItemCustomized = 27;

    CPropEditDlg& editor() { return m_propEditDlg; }
    const drvctl::EaxListenerProperties::Bytes& pageRecord() const { return m_pageRecord; }
    const drvctl::EaxListenerProperties::Bytes& customRecord() const { return m_customRecord; }
    bool customRecordPresent() const { return m_bCustomPresent != 0; }
    int keyShift() const { return m_nKeyShift; }

protected:
    void onInitDialog() override;

private:
    void readCustomRecord();
    void storeCustomRecord();
    bool readListener(drvctl::EaxListenerProperties::Bytes& into);
    void showKeyShift(int value);

    void OnSelchangeEnvironment();
    void OnVoiceCancel(bool checked);
    void OnAgc(bool checked);
    void OnDeltaposKeySpin(ui::UpDownDelta& change);
    void OnKeyReset();
    void OnEdit();

    AppletContext& m_context;

    int m_bCustomPresent = 0;
    CPropEditDlg m_propEditDlg;
    int m_nKeyShift = 0;
    int m_bAgc = 0;
    int m_bVoiceCancel = 0;
    int m_bEaxEnable = 0;
    drvctl::EaxListenerProperties::Bytes m_pageRecord{};
    drvctl::EaxListenerProperties::Bytes m_customRecord{};
    int m_nEnvironment = -1;
};

} // namespace zelmora
