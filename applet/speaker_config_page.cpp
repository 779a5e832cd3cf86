#include "speaker_config_page.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "button_caption.h"
#include "platform/registry.h"
#include "res/bitmaps.h"
#include "res/device_pages_resources.h"
#include "res/resources.h"
#include "ui/string_table.h"
#include "ui/switch_button.h"

namespace zelmora {
namespace {

// One row per channel mode: the radio button, the channel mask written to the driver, the
// system's speaker setting, and the jack switches (line in, mic) that go with it.
struct ChannelMode {
    int radioId;
    std::uint32_t mask;
    std::uint32_t speakerSetting;
    bool lineInOutput;
    bool micOutput;
};

constexpr std::array<ChannelMode, 3> kChannelModes{{
    {CSpkCfgPage::kStereoId, 0x3, kSpeakerSettingStereoWide, false, false},
    {CSpkCfgPage::kQuadId, 0x33, kSpeakerSettingQuad, true, false},
    {CSpkCfgPage::kSixChannelId, 0x3F, kSpeakerSetting5Point1, true, true},
}};

// A mask read from the driver, classed by its channel count: 0x107 (surround) counts as four
// channels; anything unknown as two.
const ChannelMode& modeForMask(std::uint32_t mask)
{
    switch (mask) {
    case 0x3F:
        return kChannelModes[2];
    case 0x33:
    case 0x107:
        return kChannelModes[1];
    default:
        return kChannelModes[0];
    }
}

QString text(int id)
{
    return ui::loadString(res::devicePageStrings(), id);
}

} // namespace

CSpkCfgPage::CSpkCfgPage(AppletContext& context)
    : PropertyPage(res::kSpeakerConfigTemplate), m_centerControl(drvctl::MixerControlDescription::absent()),
      m_surroundControl(drvctl::MixerControlDescription::absent()), m_context(context)
{
}

CSpkCfgPage::Jack CSpkCfgPage::lineInJack()
{
    return {m_ctlLineInJack, m_surroundControl, res::IDS_JACK_LINE_IN, res::IDS_JACK_REAR_OUT};
}

CSpkCfgPage::Jack CSpkCfgPage::micJack()
{
    return {m_ctlMicJack, m_centerControl, res::IDS_JACK_MIC_IN, res::IDS_JACK_CENTER_OUT};
}

void CSpkCfgPage::onInitDialog()
{
    res::showTemplateBitmaps(*window(), dialogTemplate());
    m_ctlSync = control<QCheckBox>(kSyncId);
    m_ctlLineInJack = control<QPushButton>(kLineInJackId);
    m_ctlMicJack = control<QPushButton>(kMicJackId);
    // Captions that wrap, as the template lays them out on two lines.
    for (int id : {kStereoId, kQuadId, kSixChannelId, kSyncId}) {
        QAbstractButton* button = control<QAbstractButton>(id);
        setWrappedCaption(*button, button->text());
    }

    readSpeakerSync();
    ui::showChecked(*m_ctlSync, m_nSpeakerSync != 0);

    m_dwSpeakerMask = 3;
    m_context.link.GetSpeakerConfig(m_dwSpeakerMask); // a failed read leaves two channels
    ui::showChecked(*control<QRadioButton>(modeForMask(m_dwSpeakerMask).radioId), true);

    for (const Jack& jack : {lineInJack(), micJack()}) {
        std::uint32_t value = 0;
        if (!m_context.mixer.GetControlValue(jack.control, value)) {
            setWrappedCaption(*jack.button, text(jack.inputCaption));
            jack.button->setEnabled(false);
            continue;
        }
        ui::showChecked(*jack.button, value != 0);
        showJackState(jack);
    }

    for (const ChannelMode& mode : kChannelModes)
        ui::onUserToggle(*control<QRadioButton>(mode.radioId), window(),
                         [this, id = mode.radioId](bool) { OnChannelMode(id); });
    ui::onUserToggle(*m_ctlSync, window(), [this](bool) { OnSyncClicked(); });
    ui::onUserToggle(*m_ctlLineInJack, window(), [this](bool) { applyJack(lineInJack()); });
    ui::onUserToggle(*m_ctlMicJack, window(), [this](bool) { applyJack(micJack()); });
}

void CSpkCfgPage::readSpeakerSync()
{
    // The 4-byte value lands straight in the option; anything that does not fit, or is missing,
    // reads as independent jacks.
    m_nSpeakerSync = 0;
    platform::Registry registry;
    auto key = registry.openKey(platform::Hive::LocalMachine, kSyncKey);
    if (!key)
        return;
    std::array<std::uint8_t, 4> bytes{};
    std::size_t size = 0;
    if (key->query(kSyncValue, bytes, size) != platform::RegStatus::Ok)
        return;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    m_nSpeakerSync = static_cast<int>(value);
}

void CSpkCfgPage::storeSpeakerSync()
{
    platform::Registry registry;
    auto key = registry.createKey(platform::Hive::LocalMachine, kSyncKey);
    if (!key)
        return; // an unwritable registry is silent
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(m_nSpeakerSync) >> (8 * i));
    key->set(kSyncValue, platform::RegType::Binary, bytes);
}

void CSpkCfgPage::OnChannelMode(int radioId)
{
    const ChannelMode* mode = &kChannelModes[0];
    for (const ChannelMode& m : kChannelModes)
        if (m.radioId == radioId)
            mode = &m;

    // The radio stays where the user put it whatever the driver says.
    m_dwSpeakerMask = mode->mask;
    m_context.link.SetSpeakerConfig(m_dwSpeakerMask);
    if (m_pSpeakerSetting)
        m_pSpeakerSetting->set(mode->speakerSetting);

    if (m_nSpeakerSync != 0) {
        setJack(lineInJack(), mode->lineInOutput);
        setJack(micJack(), mode->micOutput);
    }
}

void CSpkCfgPage::OnSyncClicked()
{
    m_nSpeakerSync = m_ctlSync->isChecked() ? 1 : 0;
    if (m_nSpeakerSync != 0) {
        const ChannelMode& mode = modeForMask(m_dwSpeakerMask);
        setJack(lineInJack(), mode.lineInOutput);
        setJack(micJack(), mode.micOutput);
    }
    storeSpeakerSync();
}

void CSpkCfgPage::setJack(const Jack& jack, bool output)
{
    ui::showChecked(*jack.button, output);
    applyJack(jack);
}

void CSpkCfgPage::applyJack(const Jack& jack)
{
    const bool output = jack.button->isChecked();
    if (!m_context.mixer.SetControlValue(jack.control, output ? 1 : 0))
        ui::showChecked(*jack.button, !output); // the switch stays as it was
    showJackState(jack);
}

void CSpkCfgPage::showJackState(const Jack& jack)
{
    setWrappedCaption(*jack.button, text(jack.button->isChecked() ? jack.outputCaption : jack.inputCaption));
}

void CSpkCfgPage::OnMixerControlChange(std::uint32_t, std::uint32_t controlId)
{
    ++m_nMixerChanges;
    if (!hasWindow())
        return; // nothing shown yet: start-up reads the switches when the window is made
    // Another program (or this page) switched a jack; a switch that cannot be read is left as
    // it is shown.
    for (const Jack& jack : {lineInJack(), micJack()}) {
        if (controlId != jack.control.control.controlId)
            continue;
        std::uint32_t value = 0;
        if (!m_context.mixer.GetControlValue(jack.control, value))
            continue;
        ui::showChecked(*jack.button, value != 0);
        showJackState(jack);
    }
}

} // namespace zelmora
