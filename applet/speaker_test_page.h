#pragma once
// CSpkTestPage: the Speaker Test page. One button per speaker plays the test sound through that
// speaker alone, with the driver's environment processing off so that the sound is dry.
//
// Each activation reads the driver's speaker channel mask to choose the buttons that work and
// opens the test sound; leaving the page (or the sheet closing) ends a running test and closes
// the sound. During a test only the clicked button is enabled; clicking it again ends the test,
// as does the end of the sound (WM_TESTSOUND_DONE, posted from the wave output's thread to this
// page on the UI thread). UI thread only, except the post.

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <cstdint>
#include <memory>

#include "applet_context.h"
#include "platform/waveout.h"
#include "ui/property_page.h"
#include "wave_player.h"

namespace zelmora {

class CSpkTestPage : public ui::PropertyPage {
public:
    // The test sound plays through the configured wave output (platform::defaultWaveOutService),
    // chosen when the first test plays.
    explicit CSpkTestPage(AppletContext& context);
    // Tests pass the output to play through.
    CSpkTestPage(AppletContext& context, std::unique_ptr<platform::WaveOutService> output);
    ~CSpkTestPage() override;

    // The player, for tests and diagnostics.
    const CWavePlayer& player() const { return m_player; }

    // WM_TESTSOUND_DONE: the end of the sound has played. Returns 0.
    std::intptr_t OnTestSoundDone(CWavePlayer* player);

protected:
    void onInitDialog() override;
    void onSetActive() override;
    bool onKillActive() override;

private:
    void OnSpeakerClicked(std::uint32_t mask);
    void EndTest();
    void CloseSound();
    void EnableAfterTest();
    void PostTestSoundDone(CWavePlayer* player);

    AppletContext& m_context;
    std::unique_ptr<platform::WaveOutService> m_output;
    // Receives the posted end of the sound on the UI thread; lives as long as the page, so a
    // post never reaches a window that is going away.
    QObject m_notifyTarget;

    CWavePlayer m_player;
    QPointer<QLabel> m_status;          // 1046
    QPointer<QPushButton> m_rearRight;  // 1036
    QPointer<QPushButton> m_rearLeft;   // 1035
    QPointer<QPushButton> m_subwoofer;  // 1034
    QPointer<QPushButton> m_frontRight; // 1032
    QPointer<QPushButton> m_frontLeft;  // 1031
    QPointer<QPushButton> m_center;     // 1033
    std::uint32_t m_dwSpeakerMask = 0;
    std::int32_t m_nSavedEaxEnable = 0;
};

} // namespace zelmora
