// CSpkCfgPage against the simulated driver and its mixer: the channel mode read at start-up and
// written on a click (with the system speaker setting, where there is one), the jack switches
// with their captions and snap-back, the "SpeakerSync" registry value and synchronisation, and
// jack switches changed by another program.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "button_caption.h"
#include "device_pages_fixture.h"
#include "platform/registry.h"

using applettest::defaultMachineWith;
using applettest::machinePath;
using devicepages::int32Of;
using devicepages::processEventsUntil;
using devicepages::SheetOnMachine;
using drvctl::PROPSETID_Ostrel_Codec;
using zelmora::CSpkCfgPage;

namespace {

// Builds a machine with a chosen speaker mask and jack values, opens the speaker configuration
// page on it and clicks its radios, jack buttons and sync box. Results are looked up where they
// should have landed: masks in the driver's request log, jacks in the mixer, the system setting in
// a recording object, the sync flag in the registry. The page reads mask, jacks and flag when it
// opens, so a test puts them in place before it makes a SpeakerPage. In the mixer, 1 makes a jack
// a speaker output and 0 an input.
constexpr std::uint32_t kSpeakerConfigId = 1;

// Takes the place of the system speaker setting: it notes each value in order of arrival, repeats
// included, and reports success.
struct RecordingSpeakerSetting final : zelmora::SpeakerSetting {
    bool set(std::uint32_t setting) override
    {
        settings.push_back(setting);
        return true;
    }
    std::vector<std::uint32_t> settings;
};

// The default machine with its speaker mask and jack switches at the given values.
std::filesystem::path speakerMachine(std::uint32_t mask, int surround = 0, int center = 0)
{
    // The jack switch is the first control of its source under the first destination; sources with
    // other short names keep their defaults.
    return defaultMachineWith([&](nlohmann::json& d) {
        d["driver"]["speakerMask"] = mask;
        for (auto& source : d["mixer"]["destinations"][0]["sources"]) {
            if (source["shortName"] == "Surround")
                source["controls"][0]["value"] = surround;
            if (source["shortName"] == "Center")
                source["controls"][0]["value"] = center;
        }
    });
}

// A failed ASSERT leaves only this function, not the calling test, and keeps a null key from being
// used. The bytes are stored as given, so a test can also store a wrong length.
void storeSync(std::vector<std::uint8_t> bytes)
{
    platform::Registry registry;
    auto key = registry.createKey(platform::Hive::LocalMachine, CSpkCfgPage::kSyncKey);
    ASSERT_TRUE(key);
    ASSERT_EQ(key->set(CSpkCfgPage::kSyncValue, platform::RegType::Binary, bytes), platform::RegStatus::Ok);
}

// Opens the key without creating it, so a flag that was never stored comes back as an empty
// optional.
std::optional<platform::RegValue> storedSync()
{
    platform::Registry registry;
    auto key = registry.openKey(platform::Hive::LocalMachine, CSpkCfgPage::kSyncKey);
    return key ? key->value(CSpkCfgPage::kSyncValue) : std::nullopt;
}

struct SpeakerPage {
    explicit SpeakerPage(const std::filesystem::path& machine, bool withSpeakerSetting = true) : s(machine)
    {
        if (withSpeakerSetting)
            s.sheet->m_spkCfgPage.setSpeakerSetting(&speakerSetting);
        page = &s.show(s.sheet->m_spkCfgPage);
        lineIn = page->control<QPushButton>(CSpkCfgPage::kLineInJackId);
        mic = page->control<QPushButton>(CSpkCfgPage::kMicJackId);
        sync = page->control<QCheckBox>(CSpkCfgPage::kSyncId);
    }
    QRadioButton* radio(int id) const { return page->control<QRadioButton>(id); }
    int checkedRadio() const
    {
        for (int id : {CSpkCfgPage::kStereoId, CSpkCfgPage::kQuadId, CSpkCfgPage::kSixChannelId})
            if (radio(id)->isChecked())
                return id;
        return 0;
    }
    // Asks the mixer by the control the page itself found, so the value is what the driver side
    // holds and not what the button shows.
    std::uint32_t surround() { return s.mixerValue(page->m_surroundControl.control.controlId); }
    std::uint32_t center() { return s.mixerValue(page->m_centerControl.control.controlId); }
    // The speaker masks written to the driver since the log was cleared.
    std::vector<std::int32_t> masksWritten() const
    {
        // Reads of the same property are passed over; repeated writes are all kept, because a mode
        // clicked twice has to show up twice.
        std::vector<std::int32_t> masks;
        for (const auto& r : s.requests(PROPSETID_Ostrel_Codec))
            if (r.id == kSpeakerConfigId && r.direction == sim::Direction::Set)
                masks.push_back(int32Of(r.value));
        return masks;
    }

    // Declared before s and so destroyed after it: the page in the sheet holds a pointer to this
    // object.
    RecordingSpeakerSetting speakerSetting;
    SheetOnMachine s;
    CSpkCfgPage* page = nullptr;
    QPushButton* lineIn = nullptr;
    QPushButton* mic = nullptr;
    QCheckBox* sync = nullptr;
};

TEST(SpeakerConfigPage, TheDriversMaskSelectsTheRadio)
{
    // A mask counts as a whole: 0x7 has one bit more than stereo and still selects the stereo
    // radio, while 0x107 selects four channels.
    const struct {
        std::uint32_t mask;
        int radio;
    } cases[] = {
        {0x3F, CSpkCfgPage::kSixChannelId}, {0x33, CSpkCfgPage::kQuadId},  {0x107, CSpkCfgPage::kQuadId},
        {0x3, CSpkCfgPage::kStereoId},      {0x7, CSpkCfgPage::kStereoId}, {0x0, CSpkCfgPage::kStereoId},
    };
    for (const auto& c : cases) {
        SpeakerPage p(speakerMachine(c.mask));
        EXPECT_EQ(p.checkedRadio(), c.radio) << std::hex << c.mask;
        // The mask is kept as read, not rounded to the radio's own: 0x107 shows as four channels,
        // whose click would write 0x33.
        EXPECT_EQ(p.page->speakerMask(), c.mask);
    }
}

TEST(SpeakerConfigPage, JackButtonsShowTheirSwitchesAndAMissingSwitchDisablesItsButton)
{
    {
        SpeakerPage p(speakerMachine(0x3F, 1, 0));
        EXPECT_TRUE(p.lineIn->isCheckable());
        EXPECT_TRUE(p.lineIn->isChecked());
        EXPECT_EQ(zelmora::unwrappedCaption(*p.lineIn), "Rear Speaker Out");
        EXPECT_FALSE(p.mic->isChecked());
        EXPECT_EQ(zelmora::unwrappedCaption(*p.mic), "Mic In");
        EXPECT_TRUE(p.mic->isEnabled());
    }
    {
        // The page looks for the source by its short name, so renaming it takes the control away
        // while the rest of the mixer stays.
        SpeakerPage p(defaultMachineWith([](nlohmann::json& d) {
            auto& sources = d["mixer"]["destinations"][0]["sources"];
            for (auto& s : sources)
                if (s["shortName"] == "Center")
                    s["shortName"] = "Centre"; // not the driver's name for it
            // The value 1 gives the other jack a caption unlike its default, which shows that the
            // missing centre switch does not stop it from being read.
            for (auto& s : sources)
                if (s["shortName"] == "Surround")
                    s["controls"][0]["value"] = 1;
        }));
        EXPECT_FALSE(p.mic->isEnabled());
        EXPECT_EQ(zelmora::unwrappedCaption(*p.mic), "Mic In");
        EXPECT_EQ(zelmora::unwrappedCaption(*p.lineIn), "Rear Speaker Out");
    }
}

TEST(SpeakerConfigPage, SpeakerSyncReadsFourBytesAndAnythingElseAsZero)
{
    // The flag must be exactly four bytes. The longer case begins with the same 1, 0, 0, 0 as the
    // valid one, but its fifth byte makes the page take it as zero.
    const struct {
        const char* name;
        std::optional<std::vector<std::uint8_t>> stored;
        bool checked;
    } cases[] = {
        {"missing", std::nullopt, false},
        {"one", std::vector<std::uint8_t>{1, 0, 0, 0}, true},
        {"zero", std::vector<std::uint8_t>{0, 0, 0, 0}, false},
        {"longer", std::vector<std::uint8_t>{1, 0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        // Entries last from one round to the next, so each case starts with no key; the missing
        // case depends on it.
        platform::Registry().deleteKey(platform::Hive::LocalMachine, CSpkCfgPage::kSyncKey);
        if (c.stored)
            storeSync(*c.stored);
        SpeakerPage p(speakerMachine(0x3));
        EXPECT_EQ(p.sync->isChecked(), c.checked) << c.name;
        EXPECT_EQ(p.page->speakerSync(), c.checked ? 1 : 0) << c.name;
    }
}

TEST(SpeakerConfigPage, ChannelModeGoesToTheDriverAndTheSpeakerSettingAndLeavesUnsyncedJacks)
{
    SpeakerPage p(speakerMachine(0x3F, 1, 1));
    p.s.a.server.clearRequestLog();

    QTest::mouseClick(p.radio(CSpkCfgPage::kStereoId), Qt::LeftButton);
    QTest::mouseClick(p.radio(CSpkCfgPage::kQuadId), Qt::LeftButton);
    QTest::mouseClick(p.radio(CSpkCfgPage::kQuadId), Qt::LeftButton); // the same again repeats it
    QTest::mouseClick(p.radio(CSpkCfgPage::kSixChannelId), Qt::LeftButton);

    EXPECT_EQ(p.masksWritten(), (std::vector<std::int32_t>{0x3, 0x33, 0x33, 0x3F}));
    // One setting goes out for each mask, in the same order: stereo gives 0x00140004, four
    // channels 3 and six channels 6, so the repeated click puts 3 in twice.
    EXPECT_EQ(p.speakerSetting.settings, (std::vector<std::uint32_t>{0x00140004, 3, 3, 6}));
    EXPECT_EQ(p.surround(), 1u) << "not synchronised: the jacks stay";
    EXPECT_EQ(p.center(), 1u);
    EXPECT_EQ(zelmora::unwrappedCaption(*p.lineIn), "Rear Speaker Out");
}

TEST(SpeakerConfigPage, WithoutASystemSpeakerSettingTheStepIsSkipped)
{
    SpeakerPage p(speakerMachine(0x3), false);
    p.s.a.server.clearRequestLog();
    QTest::mouseClick(p.radio(CSpkCfgPage::kSixChannelId), Qt::LeftButton);
    EXPECT_EQ(p.masksWritten(), (std::vector<std::int32_t>{0x3F}));
    EXPECT_TRUE(p.radio(CSpkCfgPage::kSixChannelId)->isChecked());
}

TEST(SpeakerConfigPage, SynchronisedModesSwitchTheJacksEveryTime)
{
    storeSync({1, 0, 0, 0});
    SpeakerPage p(speakerMachine(0x3));
    ASSERT_TRUE(p.sync->isChecked());

    // Stepping down from six channels makes each later mode turn one more jack back: four channels
    // clears the centre, stereo the surround as well.
    const struct {
        int radio;
        std::uint32_t surround, center;
        const char* lineInText;
        const char* micText;
    } steps[] = {
        {CSpkCfgPage::kSixChannelId, 1, 1, "Rear Speaker Out", "Center/Subwoofer Speaker Out"},
        {CSpkCfgPage::kQuadId, 1, 0, "Rear Speaker Out", "Mic In"},
        {CSpkCfgPage::kStereoId, 0, 0, "Line In", "Mic In"},
    };
    for (const auto& step : steps) {
        QTest::mouseClick(p.radio(step.radio), Qt::LeftButton);
        EXPECT_EQ(p.surround(), step.surround) << step.radio;
        EXPECT_EQ(p.center(), step.center) << step.radio;
        EXPECT_EQ(zelmora::unwrappedCaption(*p.lineIn), step.lineInText) << step.radio;
        EXPECT_EQ(zelmora::unwrappedCaption(*p.mic), step.micText) << step.radio;
        EXPECT_EQ(p.lineIn->isChecked(), step.surround != 0);
        EXPECT_EQ(p.mic->isChecked(), step.center != 0);
    }

    // Choosing the current mode again writes the jacks again: a jack another program switched
    // comes back in step.
    auto other = p.s.a.mixers->open(p.s.a.applet.context().mixer.mixerId(), nullptr);
    // A second mixer handle acts as the other program. Surround goes to 1 while stereo is still
    // chosen, so the page's mode and the jack disagree until the next click writes 0.
    const std::uint32_t on[] = {1};
    ASSERT_EQ(other.value->setValues(p.page->m_surroundControl.control.controlId, 1, 0, on),
              platform::MixerResult::Success);
    QTest::mouseClick(p.radio(CSpkCfgPage::kStereoId), Qt::LeftButton);
    EXPECT_EQ(p.surround(), 0u);
}

TEST(SpeakerConfigPage, TurningSyncOnFollowsTheStoredMaskAndIsRemembered)
{
    const struct {
        std::uint32_t mask;
        std::uint32_t surround, center;
        const char* lineInText;
        const char* micText;
    } cases[] = {
        // A driver's surround mask counts as four channels: Line In becomes the rear output.
        {0x107, 1, 0, "Rear Speaker Out", "Mic In"},
        {0x3F, 1, 1, "Rear Speaker Out", "Center/Subwoofer Speaker Out"},
        {0x3, 0, 0, "Line In", "Mic In"},
    };
    for (const auto& c : cases) {
        platform::Registry().deleteKey(platform::Hive::LocalMachine, CSpkCfgPage::kSyncKey);
        SpeakerPage p(speakerMachine(c.mask));
        ASSERT_FALSE(p.sync->isChecked());
        // No radio is clicked: the jacks follow from the mask read at opening. With 0x107,
        // surround becomes 1 and centre stays 0.
        QTest::mouseClick(p.sync, Qt::LeftButton);
        EXPECT_EQ(p.surround(), c.surround) << std::hex << c.mask;
        EXPECT_EQ(p.center(), c.center) << std::hex << c.mask;
        EXPECT_EQ(zelmora::unwrappedCaption(*p.lineIn), c.lineInText) << std::hex << c.mask;
        EXPECT_EQ(zelmora::unwrappedCaption(*p.mic), c.micText) << std::hex << c.mask;
        const auto stored = storedSync();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, platform::RegType::Binary);
        // The flag is the number 1 as four bytes, lowest first.
        EXPECT_EQ(stored->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    }
}

TEST(SpeakerConfigPage, TurningSyncOffStoresZeroAndLeavesTheJacks)
{
    storeSync({1, 0, 0, 0});
    // Stereo would want surround at 0. Finding it still 1 at the end shows that neither opening
    // the page with sync on nor turning sync off writes the jacks.
    SpeakerPage p(speakerMachine(0x3, 1, 0)); // out of step with the mask on purpose
    ASSERT_TRUE(p.sync->isChecked());
    p.s.a.server.clearRequestLog();

    QTest::mouseClick(p.sync, Qt::LeftButton);

    EXPECT_FALSE(p.sync->isChecked());
    EXPECT_EQ(storedSync()->data, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(p.surround(), 1u);
    EXPECT_EQ(zelmora::unwrappedCaption(*p.lineIn), "Rear Speaker Out");
    EXPECT_TRUE(p.masksWritten().empty());
}

TEST(SpeakerConfigPage, AClickedJackSwitchesItsMixerControl)
{
    SpeakerPage p(speakerMachine(0x3));
    // The Mic button drives the centre switch, which starts at 0, so the first click asks for the
    // output and the second for the input.
    QTest::mouseClick(p.mic, Qt::LeftButton);
    EXPECT_EQ(p.center(), 1u);
    EXPECT_TRUE(p.mic->isChecked());
    EXPECT_EQ(zelmora::unwrappedCaption(*p.mic), "Center/Subwoofer Speaker Out");
    QTest::mouseClick(p.mic, Qt::LeftButton);
    EXPECT_EQ(p.center(), 0u);
    EXPECT_EQ(zelmora::unwrappedCaption(*p.mic), "Mic In");
}

TEST(SpeakerConfigPage, AJackTheMixerRefusesSnapsBack)
{
    SpeakerPage p(speakerMachine(0x3, 1, 0));
    // Done after opening, so the page already has its controls and captions, and it is the
    // switching that fails.
    p.s.unplugDriver();

    QTest::mouseClick(p.lineIn, Qt::LeftButton); // wants Line In back
    EXPECT_TRUE(p.lineIn->isChecked());
    EXPECT_EQ(zelmora::unwrappedCaption(*p.lineIn), "Rear Speaker Out");

    // The two jacks start in opposite states, so the snap-back is seen in both directions: on
    // stays on, off stays off.
    QTest::mouseClick(p.mic, Qt::LeftButton); // wants the centre output
    EXPECT_FALSE(p.mic->isChecked());
    EXPECT_EQ(zelmora::unwrappedCaption(*p.mic), "Mic In");

    // Synchronising with the driver gone: every switch snaps back, the radio stays put.
    QTest::mouseClick(p.sync, Qt::LeftButton);
    // Six channels would turn the centre jack on; the refusal keeps it at Mic In, yet the radio
    // does not go back.
    QTest::mouseClick(p.radio(CSpkCfgPage::kSixChannelId), Qt::LeftButton);
    EXPECT_TRUE(p.radio(CSpkCfgPage::kSixChannelId)->isChecked());
    EXPECT_FALSE(p.mic->isChecked());
    EXPECT_EQ(zelmora::unwrappedCaption(*p.mic), "Mic In");
}

TEST(SpeakerConfigPage, AJackSwitchedByAnotherProgramShowsOnTheOpenPage)
{
    SpeakerPage p(speakerMachine(0x3));
    ASSERT_EQ(zelmora::unwrappedCaption(*p.lineIn), "Line In");

    const auto run = [](QStringList args) {
        QProcess ostrelctl;
        ostrelctl.start(QString::fromUtf8(OSTREL_BIN_DIR "/ostrelctl"), args);
        EXPECT_TRUE(ostrelctl.waitForFinished(10000));
        EXPECT_EQ(ostrelctl.exitCode(), 0) << ostrelctl.readAllStandardError().toStdString();
    };
    // The change was made outside the page, so its button follows only once the event loop has
    // run; the caption is looked at after that wait.
    run({"jack", "line-in", "output"});
    EXPECT_TRUE(processEventsUntil([&] { return p.lineIn->isChecked(); }));
    EXPECT_EQ(zelmora::unwrappedCaption(*p.lineIn), "Rear Speaker Out");
    EXPECT_EQ(zelmora::unwrappedCaption(*p.mic), "Mic In");

    run({"jack", "mic", "output"});
    EXPECT_TRUE(processEventsUntil([&] { return p.mic->isChecked(); }));
    EXPECT_EQ(zelmora::unwrappedCaption(*p.mic), "Center/Subwoofer Speaker Out");

    run({"jack", "line-in", "input"});
    EXPECT_TRUE(processEventsUntil([&] { return !p.lineIn->isChecked(); }));
    EXPECT_EQ(zelmora::unwrappedCaption(*p.lineIn), "Line In");
}

} // namespace
