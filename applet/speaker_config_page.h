#pragma once
// The Speaker Configuration page: how many speakers the six-channel codec drives (2, 4 or 6
// channels), and whether the blue line-in and the pink microphone jacks are turned into speaker
// outputs (rear, and centre/subwoofer). The channel mode goes to the driver and to the system's
// speaker setting where there is one; the jack switches are ON/OFF controls of the driver's
// mixer. An option, remembered in the registry, keeps the jacks in step with the channel mode.
//
// The channel mode is read once, when the window is made; the jack buttons also follow changes
// other programs make in the mixer. A jack switch the mixer refuses snaps back to the state it
// has. Nothing is written when the page is left. UI thread only.

#include <cstdint>

#include "applet_context.h"
#include "speaker_setting.h"
#include "ui/property_page.h"

class QAbstractButton;
class QCheckBox;
class QPushButton;

namespace zelmora {

class CSpkCfgPage : public ui::PropertyPage {
public:
    explicit CSpkCfgPage(AppletContext& context);

    // Control ids of template 109.
    static constexpr int kStereoId = 1000;
    static constexpr int kQuadId = 1001;
    static constexpr int kSixChannelId = 1002;
    static constexpr int kSyncId = 1044;
    static constexpr int kLineInJackId = 1030; // the "Surround" switch
    static constexpr int kMicJackId = 1031;    // the "Center" switch

    // The registry value of the synchronisation option (local machine): REG_BINARY, 4 bytes.
    static constexpr const char* kSyncKey = "Software\\Ostrel\\AC97 Audio";
    static constexpr const char* kSyncValue = "SpeakerSync";

    // The system's speaker setting to keep in step with the channel mode; none by default (Linux
    // has none), and then that step is skipped. Set before the page's window is made.
    void setSpeakerSetting(SpeakerSetting* setting) { m_pSpeakerSetting = setting; }

    // A control of the driver's mixer changed (the sheet calls this only while the page's
    // window exists).
    void OnMixerControlChange(std::uint32_t mixerHandle, std::uint32_t controlId);

    // The "Center" and "Surround" ON/OFF switches on the speakers destination, filled in by the
    // sheet; size 0 and id -1 when the mixer has none.
    drvctl::MixerControlDescription m_centerControl;
    drvctl::MixerControlDescription m_surroundControl;

    std::uint32_t speakerMask() const { return m_dwSpeakerMask; }
    int speakerSync() const { return m_nSpeakerSync; }

    // How many mixer changes reached the page.
    int mixerChangesSeen() const { return m_nMixerChanges; }

protected:
    void onInitDialog() override;

private:
    // One jack switch: its button, its mixer control and its captions.
    struct Jack {
        QPushButton* button;
        const drvctl::MixerControlDescription& control;
        int inputCaption;  // switch off: the jack is an input
        int outputCaption; // switch on: the jack is a speaker output
    };

    Jack lineInJack();
    Jack micJack();
    void OnChannelMode(int radioId);
    void OnSyncClicked();
    void readSpeakerSync();
    void storeSpeakerSync();
    void showJackState(const Jack& jack);
    // Sets the button's check state and makes the mixer follow it.
    void setJack(const Jack& jack, bool output);
    // Makes the mixer follow the button's check state; on failure the button snaps back.
    void applyJack(const Jack& jack);
    // Jack switches (line in, mic) that go with a channel mask.
    void syncJacksTo(std::uint32_t mask);

    AppletContext& m_context;
    SpeakerSetting* m_pSpeakerSetting = nullptr;
    std::uint32_t m_dwSpeakerMask = 3;
    QCheckBox* m_ctlSync = nullptr;
    QPushButton* m_ctlMicJack = nullptr;
    QPushButton* m_ctlLineInJack = nullptr;
    int m_nSpeakerSync = 0;
    int m_nMixerChanges = 0;
};

} // namespace zelmora
