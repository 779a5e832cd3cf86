// The Sound Effect page against the simulated driver: what its start-up reads and shows, the
// environment choice, the key shift spin whose out-of-range steps are refused before they move,
// Reset, the two switches, and what the page does when the Properties Editor ends.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "sfx_fixture.h"
#include "ui/accessibility.h"
#include "ui/up_down.h"

using namespace sfxtest;
using zelmora::CSndEfctPage;

namespace {

using Requests = std::vector<std::string>;

// The link is started before each test, but opening the page is left to the test body: the page
// reads the driver as it opens, so the state it is to find must be set first. The accessors look
// the widget up through the page, so call them after openPage().
class SoundEffectPageTest : public SoundEffectFixture {
protected:
    void SetUp() override { startLink(); }

    QComboBox* environment() const { return control<QComboBox>(1001); }
    QPushButton* edit() const { return control<QPushButton>(1002); }
    QLabel* keyText() const { return control<QLabel>(1020); }
    ui::UpDown* spin() const { return control<ui::UpDown>(1008); }

    void choose(int item)
    {
        // As the user picks it from the drop-down list.
        environment()->setCurrentIndex(item);
        // setCurrentIndex() alone does not emit activated(), which Qt keeps for a choice made by
        // the user, so the signal is sent by hand.
        Q_EMIT environment()->activated(item);
    }

    void clickSpin(bool up)
    {
        // Aims at the middle of one arrow: a spin 20 pixels high is clicked at y = 5 for up and at
        // y = 15 for down.
        const QPoint at(spin()->width() / 2, up ? spin()->height() / 4 : spin()->height() * 3 / 4);
        QTest::mouseClick(spin(), Qt::LeftButton, {}, at);
    }
};

TEST_F(SoundEffectPageTest, StartUpReadsTheDriverInOrderAndShowsIt)
{
    link.SetEaxEnable(1);
    link.SetEnvironment(7);
    link.SetPitchShift(-3);
    link.SetVoiceCancel(1);
    link.SetAgcEnable(0);
    openPage();

    // The whole list is compared, so an extra, missing or reordered request fails. This has to
    // come before driverBytes() below, which sends a request of its own.
    EXPECT_EQ(requests(),
              (Requests{"get eax 0", "get karaoke 1", "get karaoke 0", "get agc 0", "get listener 1"}));
    // "<None>" takes item 0, so preset n sits at item n + 1: items 1 to 26 hold presets 0 to 25,
    // and environment 7 is item 8.
    EXPECT_EQ(environment()->count(), 27);
    EXPECT_EQ(environment()->itemText(0), "<None>");
    EXPECT_EQ(environment()->itemText(26), "Psychotic");
    EXPECT_EQ(environment()->currentText(), "Concert Hall");
    EXPECT_TRUE(edit()->isEnabled());
    EXPECT_EQ(keyText()->text(), "-3");
    EXPECT_EQ(spin()->position(), -3);
    EXPECT_TRUE(control<QCheckBox>(1003)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(1004)->isChecked());
    EXPECT_EQ(page->pageRecord(), driverBytes());
}

// The stored record, the driver's state, and what the page offers and selects.
struct CustomCase {
    const char* name;
    int eaxEnable;
    // Longer is the record plus one byte, Shorter its first 8 bytes.
    enum Stored { None, SameAsDriver, SameEnvironmentOnly, Longer, Shorter } stored;
    int items;
    const char* selected;
    bool editEnabled;
};

class CustomRecordStartUp : public SoundEffectPageTest, public ::testing::WithParamInterface<CustomCase> {};

TEST_P(CustomRecordStartUp, OffersAndSelectsCustomized)
{
    const CustomCase& c = GetParam();
    link.SetEnvironment(4);
    // Starting from the record the driver holds for environment 4 and changing room alone keeps
    // the environment index, so the cases can tell a match on the environment from a match on all
    // bytes.
    Record tuned = driverRecord();
    tuned.room = -2500;
    setDriverRecord(tuned.encode());
    link.SetEaxEnable(c.eaxEnable);

    Record::Bytes stored = tuned.encode();
    switch (c.stored) {
    case CustomCase::None:
        break;
    case CustomCase::SameAsDriver:
        storeCustom(stored);
        break;
    case CustomCase::SameEnvironmentOnly:
        // Byte 0 is the low byte of room: -2500 ends in 0x3C, which becomes 0x3D, that is -2499.
        stored[0] ^= 1; // room differs by one millibel, environment the same
        storeCustom(stored);
        break;
    case CustomCase::Longer: {
        std::vector<std::uint8_t> longer(stored.begin(), stored.end());
        longer.push_back(0);
        storeCustom(longer);
        break;
    }
    case CustomCase::Shorter:
        storeCustom(std::span(stored).first(8));
        break;
    }
    openPage();

    EXPECT_EQ(environment()->count(), c.items);
    EXPECT_EQ(environment()->currentText(), c.selected);
    EXPECT_EQ(edit()->isEnabled(), c.editEnabled);
    if (c.stored == CustomCase::Shorter) {
        // The value's bytes first, the rest of the record zero.
        Record::Bytes expected{};
        std::copy_n(stored.begin(), 8, expected.begin());
        EXPECT_EQ(page->customRecord(), expected);
    }
}

// "<Customized>" is offered for a stored value no longer than the record, and selected when
// processing is on and all bytes equal the driver's. With processing off, "<None>" wins even over
// an exact match. The lambda turns the name field into the test's name, so names must be unique
// and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomRecordStartUp,
    ::testing::Values(CustomCase{"ByteForByte", 1, CustomCase::SameAsDriver, 28, "<Customized>", true},
                      CustomCase{"OnlyEnvironmentMatches", 1, CustomCase::SameEnvironmentOnly, 28,
                                 "Livingroom", true},
                      CustomCase{"ProcessingOff", 0, CustomCase::SameAsDriver, 28, "<None>", false},
                      CustomCase{"NoValue", 1, CustomCase::None, 27, "Livingroom", true},
                      CustomCase{"LongerValueIsAbsent", 1, CustomCase::Longer, 27, "Livingroom", true},
                      CustomCase{"ShorterValueCounts", 1, CustomCase::Shorter, 28, "Livingroom", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundEffectPageTest, ChoosingEnvironmentsWritesTheDriver)
{
    link.SetEaxEnable(0);
    Record stored = driverRecord();
    stored.environment = 9;
    stored.flags = 0x07;
    stored.reverb = 1234;
    storeCustom(stored.encode());
    openPage();
    ASSERT_FALSE(edit()->isEnabled());

    clearLog();
    choose(3); // "Room", preset 2
    // Processing is switched on first, and property 15 is written ahead of the environment in
    // property 11. The environment value is the item less one, 3 - 1 = 2. Reading comes last and
    // so returns the state after the change.
    EXPECT_EQ(requests(), (Requests{"set eax 0 = 1", "set listener 15 = 31", "set listener 11 = 2",
                                    "get listener 1", "get listener 1"}));
    EXPECT_TRUE(edit()->isEnabled());
    EXPECT_EQ(driverRecord().environment, 2u);

    clearLog();
    choose(CSndEfctPage::kItemCustomized);
    // The customized choice goes out as one whole record, without the separate writes to
    // properties 15 and 11. Entry 0 of the log is the switch-on, so entry 1 below is the record.
    EXPECT_EQ(requests(), (Requests{"set eax 0 = 1", "set listener 1 = <record>", "get listener 1"}));
    // All 56 stored bytes, the environment index and flags included.
    EXPECT_EQ(driver.server.requestLog()[1].value,
              std::vector<std::uint8_t>(page->customRecord().begin(), page->customRecord().end()));
    EXPECT_EQ(driverRecord(), stored);

    clearLog();
    choose(CSndEfctPage::kItemNone);
    EXPECT_EQ(requests(), (Requests{"set eax 0 = 0", "get listener 1"}));
    EXPECT_FALSE(edit()->isEnabled());
    EXPECT_EQ(link.GetEaxEnable(), 0);
}

// Spin clicks: where the key shift starts, which arrow, and what the page then shows and writes.
struct SpinCase {
    const char* name;
    int start;
    bool up;
    const char* shown;
    std::optional<int> written;
};

class KeyShiftSpin : public SoundEffectPageTest, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(KeyShiftSpin, StepsOrRefuses)
{
    const SpinCase& c = GetParam();
    link.SetPitchShift(c.start);
    openPage();
    clearLog();

    clickSpin(c.up);

    EXPECT_EQ(keyText()->text(), c.shown);
    if (c.written) {
        EXPECT_EQ(requests(), (Requests{"set karaoke 1 = " + std::to_string(*c.written)}));
        EXPECT_EQ(spin()->position(), *c.written);
    } else {
        EXPECT_TRUE(requests().empty());
        EXPECT_EQ(spin()->position(), c.start);
    }
    // Comes last because it sends a request itself. A refused step falls back to c.start, so 4
    // stays 4.
    EXPECT_EQ(link.GetPitchShift(), c.written.value_or(c.start));
}

// The range is -4 to +4: the step from 3 to 4 is carried out, while those from 4 to 5 and from -4
// to -5 are refused. Positive values are shown with their sign.
INSTANTIATE_TEST_SUITE_P(Cases, KeyShiftSpin,
                         ::testing::Values(SpinCase{"UpFromZero", 0, true, "+1", 1},
                                           SpinCase{"DownFromZero", 0, false, "-1", -1},
                                           SpinCase{"UpToTop", 3, true, "+4", 4},
                                           SpinCase{"UpAtTopRefused", 4, true, "+4", std::nullopt},
                                           SpinCase{"DownAtBottomRefused", -4, false, "-4", std::nullopt},
                                           SpinCase{"DownFromTop", 4, false, "+3", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundEffectPageTest, ArrowKeysOnTheSpinAreRefusedAtTheEndsToo)
{
    link.SetPitchShift(4);
    openPage();
    clearLog();
    spin()->setFocus();
    // At 4 this must send nothing. The log is then still empty, so the Down that follows can be
    // checked as the single request.
    QTest::keyClick(spin(), Qt::Key_Up);
    EXPECT_EQ(keyText()->text(), "+4");
    EXPECT_TRUE(requests().empty());
    QTest::keyClick(spin(), Qt::Key_Down);
    EXPECT_EQ(keyText()->text(), "+3");
    EXPECT_EQ(requests(), (Requests{"set karaoke 1 = 3"}));
}

TEST_F(SoundEffectPageTest, ResetChangesOnlyTheKeyShift)
{
    link.SetPitchShift(-2);
    link.SetVoiceCancel(1);
    link.SetAgcEnable(1);
    openPage();
    clearLog();

    QTest::mouseClick(control<QPushButton>(1023), Qt::LeftButton);

    EXPECT_EQ(requests(), (Requests{"set karaoke 1 = 0"}));
    EXPECT_EQ(keyText()->text(), "+0");
    EXPECT_EQ(spin()->position(), 0);
    EXPECT_TRUE(control<QCheckBox>(1003)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(1004)->isChecked());
    // The spin goes on from 0.
    clickSpin(true);
    // Had Reset changed the text alone and left the spin at -2, this step would show -1.
    EXPECT_EQ(keyText()->text(), "+1");
}

TEST_F(SoundEffectPageTest, SwitchesWriteTheirCheckState)
{
    openPage();
    clearLog();
    QTest::mouseClick(control<QCheckBox>(1003), Qt::LeftButton);
    QTest::mouseClick(control<QCheckBox>(1004), Qt::LeftButton);
    QTest::mouseClick(control<QCheckBox>(1004), Qt::LeftButton);
    // Relies on both boxes being off when the page opens: the first click on each writes 1, the
    // second click on 1004 writes 0.
    EXPECT_EQ(requests(), (Requests{"set karaoke 0 = 1", "set agc 0 = 1", "set agc 0 = 0"}));
    EXPECT_EQ(link.GetVoiceCancel(), 1);
}

TEST_F(SoundEffectPageTest, TwoChannelRemarkOnlyOnTheSixChannelCodec)
{
    openPage();
    EXPECT_EQ(control<QCheckBox>(1003)->text(), "Voice Cancellation (only for 2 channels mode)");
}

// Picks another simulated machine through the base constructor. It does not derive from
// SoundEffectPageTest, so the test has to call startLink() itself.
class SoundEffectOtherCodec : public SoundEffectFixture {
protected:
    SoundEffectOtherCodec() : SoundEffectFixture("codec-zq5") {}
};

TEST_F(SoundEffectOtherCodec, ShortVoiceCancellationCaption)
{
    startLink();
    openPage();
    EXPECT_EQ(control<QCheckBox>(1003)->text(), "Voice Cancellation");
    EXPECT_EQ(ui::announcedName(*control<QCheckBox>(1003)), "Voice Cancellation")
        << "not the template's caption";
}

TEST_F(SoundEffectPageTest, FailedReadsShowOffAndZero)
{
    link.SetEaxEnable(1);
    link.SetPitchShift(3);
    // The link was started in SetUp(), so it is the page's own reads that fail here. The 1 and 3
    // set above make sure that a read which did succeed would show something other than "<None>"
    // and "+0".
    driver.server.control({{"op", "unpublish"}});
    openPage();
    EXPECT_EQ(environment()->currentText(), "<None>");
    EXPECT_FALSE(edit()->isEnabled());
    EXPECT_EQ(keyText()->text(), "+0");
    EXPECT_EQ(page->pageRecord(), Record::Bytes{});
    // Writes that fail keep the user's choice.
    clickSpin(true);
    EXPECT_EQ(keyText()->text(), "+1");
}

} // namespace
