#include "speaker_test_page.h"

#include <QMetaObject>

#include "res/resources.h"
#include "test_sound.h"

namespace zelmora {
namespace {

constexpr int IDC_STATUS = 1046;
constexpr const char* kCannotLoadText = "Cannot load the wave file for testing!";
constexpr int kTestChannels = 6;

// The buttons and the speaker each one tests.
struct SpeakerButton {
    int id;
    std::uint32_t mask;
};
constexpr SpeakerButton kSpeakerButtons[] = {
    {1031, 0x01}, // Front Left
    {1032, 0x02}, // Front Right
    {1033, 0x04}, // Center
    {1034, 0x08}, // Subwoofer
    {1035, 0x10}, // Rear Left
    {1036, 0x20}, // Rear Right
};

constexpr std::uint32_t kFrontPair = 0x03;

// The speakers whose buttons work in the driver's channel mode: all six in six-channel mode,
// the front and rear pairs in four-channel mode (which older drivers report as 0x107), else the
// front pair.
std::uint32_t speakersAtActivation(std::uint32_t mask)
{
    if (mask == 0x3F)
        return 0x3F;
    if (mask == 0x33 || mask == 0x107)
        return 0x33;
    return kFrontPair;
}

// After a test the front pair comes back, and each other speaker whose bit the mask has.
std::uint32_t speakersAfterTest(std::uint32_t mask)
{
    return kFrontPair | (mask & 0x3C);
}

} // namespace

// The output is chosen on the first test: the sheet opens without reading ALSA's configuration.
CSpkTestPage::CSpkTestPage(AppletContext& context)
    : CSpkTestPage(context, platform::deferredWaveOutService(&platform::defaultWaveOutService))
{
}

CSpkTestPage::CSpkTestPage(AppletContext& context, std::unique_ptr<platform::WaveOutService> output)
    : PropertyPage(res::kSpeakerTestTemplate), m_context(context), m_output(std::move(output)),
      m_player(*m_output, [] { return testSoundSearchDirs(); })
{
}

CSpkTestPage::~CSpkTestPage()
{
    CloseSound();
}

void CSpkTestPage::onInitDialog()
{
    m_status = control<QLabel>(IDC_STATUS);
    m_rearRight = control<QPushButton>(1036);
    m_rearLeft = control<QPushButton>(1035);
    m_subwoofer = control<QPushButton>(1034);
    m_frontRight = control<QPushButton>(1032);
    m_frontLeft = control<QPushButton>(1031);
    m_center = control<QPushButton>(1033);
    for (const SpeakerButton& b : kSpeakerButtons) {
        if (auto* button = control<QPushButton>(b.id))
            QObject::connect(button, &QPushButton::clicked, &m_notifyTarget,
                             [this, mask = b.mask] { OnSpeakerClicked(mask); });
    }
    // The sheet closing takes the page's window with it: a running test ends as on leaving.
    QObject::connect(window(), &QObject::destroyed, &m_notifyTarget, [this] { CloseSound(); });
}

void CSpkTestPage::onSetActive()
{
    if (!m_context.link.GetSpeakerConfig(m_dwSpeakerMask))
        m_dwSpeakerMask = kFrontPair;
    const std::uint32_t enabled = speakersAtActivation(m_dwSpeakerMask);
    for (const SpeakerButton& b : kSpeakerButtons) {
        if (auto* button = control<QPushButton>(b.id))
            button->setEnabled((enabled & b.mask) != 0);
    }

    const bool opened =
        m_player.Open([this](CWavePlayer* player) { PostTestSoundDone(player); }, kTestSoundName, 0);
    if (!opened) {
        for (const SpeakerButton& b : kSpeakerButtons) {
            if (auto* button = control<QPushButton>(b.id))
                button->setEnabled(false);
        }
    }
    if (m_status)
        m_status->setText(opened ? QString() : QString::fromLatin1(kCannotLoadText));
}

bool CSpkTestPage::onKillActive()
{
    CloseSound();
    return true;
}

void CSpkTestPage::CloseSound()
{
    if (m_player.IsPlaying())
        EndTest();
    m_player.Close();
}

void CSpkTestPage::OnSpeakerClicked(std::uint32_t mask)
{
    // During a test only the clicked button is enabled: a click on it ends the test.
    if (m_player.IsPlaying()) {
        EndTest();
        return;
    }
    for (const SpeakerButton& b : kSpeakerButtons) {
        if (b.mask != mask) {
            if (auto* button = control<QPushButton>(b.id))
                button->setEnabled(false);
        }
    }
    m_nSavedEaxEnable = m_context.link.GetEaxEnable();
    if (m_nSavedEaxEnable != 0)
        m_context.link.SetEaxEnable(0);
    // A failed start leaves the page as it is; a further click on the button tries again.
    m_player.Play(mask, kTestChannels);
}

void CSpkTestPage::EndTest()
{
    m_player.Pause();
    m_player.Stop();
    EnableAfterTest();
    if (m_nSavedEaxEnable != 0)
        m_context.link.SetEaxEnable(m_nSavedEaxEnable);
}

void CSpkTestPage::EnableAfterTest()
{
    const std::uint32_t enabled = speakersAfterTest(m_dwSpeakerMask);
    for (const SpeakerButton& b : kSpeakerButtons) {
        if (auto* button = control<QPushButton>(b.id))
            button->setEnabled((enabled & b.mask) != 0);
    }
}

std::intptr_t CSpkTestPage::OnTestSoundDone(CWavePlayer*)
{
    EndTest();
    return 0;
}

// Runs on the wave output's thread: only posts.
void CSpkTestPage::PostTestSoundDone(CWavePlayer* player)
{
    QMetaObject::invokeMethod(
        &m_notifyTarget, [this, player] { OnTestSoundDone(player); }, Qt::QueuedConnection);
}

} // namespace zelmora
