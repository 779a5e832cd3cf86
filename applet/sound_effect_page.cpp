/*
 * Runs the Sound Effect page: the environment list, voice cancellation, gain control, the key
 * shift and the way into the properties editor. Opening the page reads the settings from the
 * driver and the saved custom record from the registry, then fills the controls; after that the
 * handlers send a user's change straight to the driver. m_pageRecord holds the listener bytes last
 * read from the driver and is what a cancelled edit goes back to. m_customRecord holds the user's
 * own set, which an accepted edit replaces and saves.
 */
#include "sound_effect_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <cstdio>

#include "drvctl/property_sets.h"
#include "platform/registry.h"
#include "res/resources.h"
#include "res/sound_effect_resources.h"
#include "ui/string_table.h"
#include "ui/switch_button.h"

namespace zelmora {

using drvctl::EaxListenerProperties;

namespace {

constexpr int kKeyShiftLowest = -4;
constexpr int kKeyShiftHighest = 4;

QString resString(int id)
{
    return ui::loadString(res::soundEffectStrings(), id);
}

} // namespace

CSndEfctPage::CSndEfctPage(AppletContext& context)
    : PropertyPage(res::kSoundEffectTemplate), m_context(context), m_propEditDlg(context.link, nullptr)
{
}

bool CSndEfctPage::readListener(EaxListenerProperties::Bytes& into)
{
    // A failed read leaves the record's previous bytes.
    EaxListenerProperties::Bytes bytes{};
    if (!m_context.link.GetListenerProperty(drvctl::DSPROPERTY_EAXLISTENER_ALLPARAMETERS, bytes))
        return false;
    into = bytes;
    return true;
}

void CSndEfctPage::readCustomRecord()
{
    // Cleared first, so a stored value shorter than the record leaves zeros in the rest, and a
    // missing one leaves no old bytes.
    m_customRecord.fill(0);
    m_bCustomPresent = 0;
    platform::Registry registry;
    if (auto key = registry.openKey(platform::Hive::LocalMachine, kCustomKey)) {
        // Any type will do; a shorter value fills the first bytes, a longer one is not ours.
        std::size_t size = 0;
        if (key->query(kCustomValue, m_customRecord, size) == platform::RegStatus::Ok)
            m_bCustomPresent = 1;
    }
}

void CSndEfctPage::storeCustomRecord()
{
    // A store that fails is not reported: the record is still in the driver for this session.
    platform::Registry registry;
    if (auto key = registry.createKey(platform::Hive::LocalMachine, kCustomKey))
        key->set(kCustomValue, platform::RegType::Binary, m_customRecord);
}

void CSndEfctPage::showKeyShift(int value)
{
    char text[16];
    // The plus flag forces a sign: 3 gives "+3", 0 gives "+0" and -4 gives "-4".
    std::snprintf(text, sizeof text, "%+2d", value);
    control<QLabel>(res::IDC_KEY_SHOW)->setText(QString::fromLatin1(text));
}

void CSndEfctPage::onInitDialog()
{
    auto* environment = control<QComboBox>(res::IDC_ENVIRONMENT);
    auto* edit = control<QPushButton>(res::IDC_EDIT);
    auto* voiceCancel = control<QCheckBox>(res::IDC_VOICE_CANCEL);
    auto* agc = control<QCheckBox>(res::IDC_AGC);
    auto* spin = control<ui::UpDown>(res::IDC_KEY_SPIN);
    auto* reset = control<QPushButton>(res::IDC_KEY_RESET);
    drvctl::DriverLink& link = m_context.link;

    // Must come before the list is filled and the item chosen, as both depend on the saved record.
    readCustomRecord();

    m_bEaxEnable = link.GetEaxEnable();
    m_nKeyShift = link.GetPitchShift();
    m_bVoiceCancel = link.GetVoiceCancel();
    m_bAgc = link.GetAgcEnable();
    readListener(m_pageRecord);

    // Gives 27 items: 0 is <None> and 1 to 26 are the presets. The customized entry is appended at
    // index 27, the place kItemCustomized has to stand for.
    for (int id = res::IDS_ENV_NONE; id <= res::IDS_ENV_LAST; ++id)
        environment->addItem(resString(id));
    if (m_bCustomPresent)
        environment->addItem(resString(res::IDS_ENV_CUSTOMIZED));

    // A preset's item is its environment number plus one, because item 0 is <None>: environment 7
    // selects item 8, "Concert Hall".
    int item = kItemNone;
    if (m_bEaxEnable) {
        // The saved record counts only when every byte matches, the flags included.
        if (m_pageRecord == m_customRecord)
            item = kItemCustomized;
        else
            item = static_cast<int>(EaxListenerProperties::decode(m_pageRecord).environment) + 1;
    } else {
        edit->setEnabled(false);
    }
    // An item the list does not have (no saved record, an environment past the presets) shows
    // no selection.
    environment->setCurrentIndex(item < environment->count() ? item : -1);
    m_nEnvironment = item;

    ui::showChecked(*voiceCancel, m_bVoiceCancel != 0);
    voiceCancel->setText(resString(m_context.link.codecType() == drvctl::CodecType::CODEC_ZQ7
                                       ? res::IDS_VOICE_CANCEL_TWO_CHANNELS
                                       : res::IDS_VOICE_CANCEL));
    ui::showChecked(*agc, m_bAgc != 0);
    showKeyShift(m_nKeyShift);
    spin->setAcceleration({{0, 1}});
    spin->setRange(kKeyShiftLowest, kKeyShiftHighest);
    spin->setPosition(m_nKeyShift);

    // The handlers are attached once the controls show the driver's state. QComboBox::activated
    // fires for a user's choice but not for setCurrentIndex, so selecting an item in code does not
    // send it to the driver.
    QObject::connect(environment, &QComboBox::activated, window(), [this] { OnSelchangeEnvironment(); });
    ui::onUserToggle(*voiceCancel, window(), [this](bool checked) { OnVoiceCancel(checked); });
    ui::onUserToggle(*agc, window(), [this](bool checked) { OnAgc(checked); });
    spin->deltaPos = [this](ui::UpDownDelta& change) { OnDeltaposKeySpin(change); };
    QObject::connect(reset, &QPushButton::clicked, window(), [this] { OnKeyReset(); });
    QObject::connect(edit, &QPushButton::clicked, window(), [this] { OnEdit(); });
}

void CSndEfctPage::OnSelchangeEnvironment()
{
    drvctl::DriverLink& link = m_context.link;
    const int item = control<QComboBox>(res::IDC_ENVIRONMENT)->currentIndex();
    m_nEnvironment = item;
    if (item == kItemNone) {
        m_bEaxEnable = 0;
        link.SetEaxEnable(0);
    } else {
        m_bEaxEnable = 1;
        link.SetEaxEnable(1);
        // The customized item sends the whole saved record, a preset just its number: item 8 sends
        // environment 7.
        if (item == kItemCustomized)
            link.SetListenerProperty(drvctl::DSPROPERTY_EAXLISTENER_ALLPARAMETERS, m_customRecord);
        else
            link.SetEnvironment(static_cast<std::uint32_t>(item - 1));
    }
    control<QPushButton>(res::IDC_EDIT)->setEnabled(item != kItemNone);
    // Read back after the change, so that cancelling the editor later restores the environment
    // chosen here.
    readListener(m_pageRecord);
}

void CSndEfctPage::OnVoiceCancel(bool checked)
{
    m_bVoiceCancel = checked ? 1 : 0;
    m_context.link.SetVoiceCancel(m_bVoiceCancel);
}

void CSndEfctPage::OnAgc(bool checked)
{
    m_bAgc = checked ? 1 : 0;
    m_context.link.SetAgcEnable(m_bAgc);
}

// Runs before the spin moves and can veto the step. At position 4 a delta of 1 asks for 5, which
// is refused, and neither the driver nor the text changes.
void CSndEfctPage::OnDeltaposKeySpin(ui::UpDownDelta& change)
{
    const int wanted = change.position + change.delta;
    if (wanted < kKeyShiftLowest || wanted > kKeyShiftHighest) {
        change.refused = true;
        return;
    }
    m_nKeyShift = wanted;
    m_context.link.SetPitchShift(wanted);
    showKeyShift(wanted);
}

void CSndEfctPage::OnKeyReset()
{
    // The spin has to go back to 0 as well, since the next step is counted from its position: left
    // at 3, one click up after a reset would give 4.
    control<ui::UpDown>(res::IDC_KEY_SPIN)->setPosition(0);
    m_nKeyShift = 0;
    m_context.link.SetPitchShift(0);
    showKeyShift(0);
}

// The editor works on the driver directly, so Cancel has to write the old record back, while Save
// takes the new one from the driver.
void CSndEfctPage::OnEdit()
{
    if (m_propEditDlg.DoModal() != QDialog::Accepted) {
        // Undo everything the editor did, a preset loaded in it included.
        m_context.link.SetListenerProperty(drvctl::DSPROPERTY_EAXLISTENER_ALLPARAMETERS, m_pageRecord);
        return;
    }
    readListener(m_pageRecord);
    // The custom record is read from the driver too, so it equals the page record and the
    // comparison in onInitDialog can recognise it when the page is next opened.
    readListener(m_customRecord);
    storeCustomRecord();
    auto* environment = control<QComboBox>(res::IDC_ENVIRONMENT);
    // Adds the entry the first time a record is saved: 27 items means it is absent, 28 that it is
    // already there.
    if (environment->count() <= kItemCustomized)
        environment->addItem(resString(res::IDS_ENV_CUSTOMIZED));
    environment->setCurrentIndex(kItemCustomized);
    m_nEnvironment = kItemCustomized;
    environment->setFocus(Qt::OtherFocusReason);
}

} // namespace zelmora
