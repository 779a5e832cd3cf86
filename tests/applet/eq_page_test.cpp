// CEqualizerPage against the simulated driver: what the page shows of the driver's record,
// the writes a slider makes (one band gain by its id on every notification), the whole-record
// writes of "ON" and "Reset", and a driver without an equalizer or gone.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "device_pages_fixture.h"
#include "drvctl/equalizer.h"
#include "ui/accessibility.h"

using applettest::defaultMachineWith;
using applettest::machinePath;
using devicepages::int32Of;
using devicepages::SheetOnMachine;
using drvctl::PROPSETID_Ostrel_Equalizer;
using zelmora::CEqualizerPage;

namespace {

// Property id of the request that carries the whole record: start-up reads it, while "ON" and
// "Reset" write it and then read it back. Single gains go under ids of their own.
constexpr std::uint32_t kWholeRecord = 39;

// Looks up the page's controls by id. Build it after show(), which makes the window the controls
// live in. The pointers are borrowed, so nothing here deletes them.
struct EqControls {
    explicit EqControls(CEqualizerPage& page)
    {
        for (int band = 0; band < 10; ++band) {
            slider[band] = page.control<ui::TrackBar>(CEqualizerPage::kFirstSliderId + band);
            label[band] = page.control<QLabel>(CEqualizerPage::frequencyLabelId(band));
        }
        on = page.control<QCheckBox>(CEqualizerPage::kOnId);
        reset = page.control<QPushButton>(CEqualizerPage::kResetId);
    }
    QStringList labels() const
    {
        QStringList texts;
        for (QLabel* l : label)
            texts << l->text();
        return texts;
    }
    // Positions run opposite to gains: a gain of 600 sits at -6 and one of -600 at 6.
    std::vector<int> positions() const
    {
        std::vector<int> p;
        for (ui::TrackBar* s : slider)
            p.push_back(s->value());
        return p;
    }

    std::array<ui::TrackBar*, 10> slider{};
    std::array<QLabel*, 10> label{};
    QCheckBox* on = nullptr;
    QPushButton* reset = nullptr;
};

// A machine whose driver starts with this equalizer state. Frequencies are in Hz, gains in
// hundredths of a dB, both in band order with ten entries; the mask is 0x3FF (ten bits set) for on
// and 0 for off. Capturing by reference is fine because the edit runs before defaultMachineWith
// returns.
std::filesystem::path equalizerMachine(std::vector<int> frequencies, std::vector<int> gains, int mask)
{
    return defaultMachineWith([&](nlohmann::json& d) {
        d["driver"]["eqFrequencies"] = frequencies;
        d["driver"]["eqGains"] = gains;
        d["driver"]["eqEnableMask"] = mask;
    });
}

// Turns a logged payload back into a record. The size check does not stop the function, so the
// copy is bounded by the shorter of the two sizes: a short payload leaves zeros at the end and a
// long one is cut.
drvctl::EqualizerRecord decodeRecord(const std::vector<std::uint8_t>& bytes)
{
    EXPECT_EQ(bytes.size(), drvctl::EqualizerRecord::kSize);
    drvctl::EqualizerRecord::Bytes fixed{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), fixed.size()), fixed.begin());
    return drvctl::EqualizerRecord::decode(fixed);
}

TEST(EqualizerPage, ShowsTheDriversFrequenciesGainsAndSwitch)
{
    // Labels: "%dK" from 1000 Hz with the thousands truncated; sliders: -(gain / 100) truncated
    // toward zero, clamped to the range, +12 dB at the top (-12).
    SheetOnMachine s(equalizerMachine({999, 1000, 1500, 12000, 31, 62, 125, 250, 8000, 16000},
                                      {1250, -50, 50, -1200, 1200, 199, -199, 0, 600, -600}, 0x3FF));
    EqControls c(s.show(s.sheet->m_equalizerPage));

    EXPECT_EQ(c.labels(), QStringList({"999", "1K", "1K", "12K", "31", "62", "125", "250", "8K", "16K"}));
    // 1250 / 100 truncates to 12 and shows as -12; 199 gives -1, -199 gives 1, and both 50 and -50
    // end at 0. Rounding down instead would put -50 at 1.
    EXPECT_EQ(c.positions(), (std::vector<int>{-12, 0, 0, 12, -12, -1, 1, 0, -6, 6}));
    EXPECT_TRUE(c.on->isChecked());
    EXPECT_EQ(ui::announcedName(*c.slider[3]), "12K") << "named by the label under it";
    for (int band = 0; band < 10; ++band)
        EXPECT_EQ(ui::announcedName(*c.label[band]), c.label[band]->text())
            << "a screen reader reads what shows";
    for (ui::TrackBar* slider : c.slider) {
        EXPECT_TRUE(slider->isEnabled());
        EXPECT_EQ(slider->minimum(), -12);
        EXPECT_EQ(slider->maximum(), 12);
        EXPECT_TRUE(slider->invertedAppearance()) << "the minimum is at the top";
    }
    // One whole-record read at start-up and nothing else.
    const auto requests = s.requests(PROPSETID_Ostrel_Equalizer);
    // The fixture clears the log after creating the sheet, so what is counted here comes from
    // showing the page. The assertion stops the test before requests[0] is read from an empty
    // list.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, kWholeRecord);
    EXPECT_EQ(requests[0].direction, sim::Direction::Get);
    EXPECT_EQ(requests[0].size, 120u);
}

TEST(EqualizerPage, WithoutTheEqualizerOnlyTheZeroedLabelsStay)
{
    SheetOnMachine s(defaultMachineWith([](nlohmann::json& d) { d["driver"]["hasEqualizer"] = false; }));
    EqControls c(s.show(s.sheet->m_equalizerPage));

    EXPECT_EQ(c.labels(), QStringList(10, "0"));
    // The parentheses matter: this is ten zeros, whereas braces would make a two-element vector of
    // 10 and 0.
    EXPECT_EQ(c.positions(), std::vector<int>(10, 0));
    EXPECT_FALSE(c.on->isChecked());
    EXPECT_FALSE(c.on->isEnabled());
    EXPECT_FALSE(c.reset->isEnabled());
    for (int band = 0; band < 10; ++band) {
        EXPECT_FALSE(c.slider[band]->isEnabled());
        EXPECT_TRUE(c.label[band]->isEnabled());
    }
}

TEST(EqualizerPage, EverySliderNotificationWritesItsBandGainById)
{
    SheetOnMachine s(machinePath("default"));
    EqControls c(s.show(s.sheet->m_equalizerPage));
    s.a.server.clearRequestLog();

    // Among the bands tested, the gain id is four times the band number, except that band 0 uses
    // id 1. Band 2, moved by key below, follows with id 8.
    const struct {
        int band;
        std::uint32_t id;
    } bands[] = {{0, 1}, {1, 4}, {5, 20}, {9, 36}};
    for (const auto& b : bands) {
        s.a.server.clearRequestLog();
        // A drag through two positions and its release: ThumbTrack, ThumbTrack, ThumbPosition,
        // EndTrack. Each is a write of the position it reports.
        ui::TrackBar* slider = c.slider[b.band];
        // Holding the thumb down first makes the position changes count as a drag; letting go then
        // adds the last two notifications.
        slider->setSliderDown(true);
        slider->setSliderPosition(-3);
        slider->setSliderPosition(-5);
        slider->setSliderDown(false);
        const auto writes = s.requests(PROPSETID_Ostrel_Equalizer);
        // Must be fatal: the loop below runs over the writes and indexes an array of four expected
        // values.
        ASSERT_EQ(writes.size(), 4u) << "band " << b.band;
        // Position -3 is written as 300. Position -5 is written as 500 three times: by the second
        // drag step, the release and the end of tracking.
        const std::int32_t expected[] = {300, 500, 500, 500};
        for (std::size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(writes[i].id, b.id) << "band " << b.band;
            EXPECT_EQ(writes[i].direction, sim::Direction::Set);
            EXPECT_EQ(writes[i].size, 4u);
            EXPECT_EQ(int32Of(writes[i].value), expected[i]) << "band " << b.band << " write " << i;
        }
        // All four requests were writes, so the page updated its own copy of the record without
        // reading the driver again. "ON" relies on that copy.
        EXPECT_EQ(s.sheet->m_equalizerPage.record().gain(b.band), 500);
    }

    // A key step reports the new position: Down moves towards the bottom, -1 dB per step.
    s.a.server.clearRequestLog();
    c.slider[2]->setFocus();
    QTest::keyClick(c.slider[2], Qt::Key_Down);
    const auto writes = s.requests(PROPSETID_Ostrel_Equalizer);
    // Just the first write is checked, so a further write when the key is released does not
    // matter.
    ASSERT_GE(writes.size(), 1u);
    EXPECT_EQ(writes.front().id, 8u);
    // The slider goes from 0 to 1, and position 1 stands for -1 dB, written as -100.
    EXPECT_EQ(int32Of(writes.front().value), -100);
    EXPECT_EQ(c.slider[2]->value(), 1);
}

TEST(EqualizerPage, OnSendsTheMovedGainsInTheWholeRecordAndShowsTheReadBack)
{
    SheetOnMachine s(machinePath("default"));
    EqControls c(s.show(s.sheet->m_equalizerPage));
    EXPECT_FALSE(c.on->isChecked());
    // The drag changes one gain through its own id, so the whole-record write below shows whether
    // the page kept the change in its copy.
    c.slider[3]->setSliderDown(true);
    c.slider[3]->setSliderPosition(-7);
    c.slider[3]->setSliderDown(false);
    s.a.server.clearRequestLog();

    QTest::mouseClick(c.on, Qt::LeftButton);

    const auto requests = s.requests(PROPSETID_Ostrel_Equalizer);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].id, kWholeRecord);
    EXPECT_EQ(requests[0].direction, sim::Direction::Set);
    const drvctl::EqualizerRecord written = decodeRecord(requests[0].value);
    EXPECT_EQ(written.values[0], 0x3FF);
    EXPECT_EQ(written.gain(3), 700);
    EXPECT_EQ(written.frequency(3), 250) << "frequencies travel as read";
    EXPECT_EQ(requests[1].id, kWholeRecord);
    EXPECT_EQ(requests[1].direction, sim::Direction::Get);
    EXPECT_TRUE(c.on->isChecked());
    EXPECT_EQ(c.slider[3]->value(), -7);

    // Off again: the mask goes, the gains stay.
    s.a.server.clearRequestLog();
    QTest::mouseClick(c.on, Qt::LeftButton);
    // at(0) throws if the click wrote nothing, which fails the test instead of reading past the
    // end.
    const drvctl::EqualizerRecord off = decodeRecord(s.requests(PROPSETID_Ostrel_Equalizer).at(0).value);
    EXPECT_EQ(off.values[0], 0);
    EXPECT_EQ(off.gain(3), 700);
    EXPECT_FALSE(c.on->isChecked());
}

TEST(EqualizerPage, ResetSwitchesOffAndCentresWhateverTheDriverHeld)
{
    SheetOnMachine s(equalizerMachine({31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000},
                                      {1200, -1200, 300, 400, 500, 600, 700, 800, 900, 1000}, 0x3FF));
    EqControls c(s.show(s.sheet->m_equalizerPage));
    ASSERT_TRUE(c.on->isChecked());
    // The third value of a band is the driver's business: it must come back as it was.
    const drvctl::EqualizerRecord before = s.sheet->m_equalizerPage.record();
    s.a.server.clearRequestLog();

    QTest::mouseClick(c.reset, Qt::LeftButton);

    const auto requests = s.requests(PROPSETID_Ostrel_Equalizer);
    ASSERT_EQ(requests.size(), 2u);
    // Starting from the old record and changing just the switch and the gains makes the comparison
    // cover the frequencies and each band's third value too.
    drvctl::EqualizerRecord expected = before;
    expected.setEnabled(false);
    for (int band = 0; band < 10; ++band)
        expected.setGain(band, 0);
    EXPECT_EQ(decodeRecord(requests[0].value), expected);
    EXPECT_EQ(requests[1].direction, sim::Direction::Get);
    EXPECT_FALSE(c.on->isChecked());
    EXPECT_EQ(c.positions(), std::vector<int>(10, 0));
}

TEST(EqualizerPage, WithTheDriverGoneOnKeepsTheRecordAsThePageWroteIt)
{
    // Band 9 alone has a gain, and the switch starts off. A zeroed record would therefore show up
    // as position 0 and label "0", and a stale one as an unchecked box.
    SheetOnMachine s(equalizerMachine({31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000},
                                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 600}, 0));
    EqControls c(s.show(s.sheet->m_equalizerPage));
    // Unplugged after the page is shown, so the page already holds a real record when the click
    // can no longer reach the driver.
    s.unplugDriver();

    QTest::mouseClick(c.on, Qt::LeftButton);

    EXPECT_TRUE(c.on->isChecked()) << "the written mask, not a stale or zeroed read";
    EXPECT_EQ(c.slider[9]->value(), -6);
    EXPECT_EQ(c.label[9]->text(), "16K");
    EXPECT_EQ(s.sheet->m_equalizerPage.record().values[0], 0x3FF);
}

} // namespace
