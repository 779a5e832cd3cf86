// The Speaker Test page through its widgets, against the simulated driver running in-process:
// which buttons work, the test sound in the clicked speaker only, the effect switch off during a
// test and restored after it, and every way a test ends.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "held_wave_out.h"
#include "speaker_test_fixture.h"
#include "ui/accessibility.h"

using speakertest::enabledButtons;
using speakertest::kCenter;
using speakertest::kFrontLeft;
using speakertest::kFrontRight;
using speakertest::kRearRight;
using speakertest::kSubwoofer;
using speakertest::SpeakerTestPageTest;
using zelmora::CSpkTestPage;

// Opens the Speaker Test page in the fixture's sheet, clicks speaker buttons and compares which
// buttons work, what the driver's effect switch holds and what reaches the sound device. Bit i of
// a button mask is entry i of kButtons, so 0x33 is the front and rear pairs. Speaker mask, effect
// switch and sound file are set up first, since the page looks at them on activation or at a
// click. Sounds that play to the end go to an ALSA capture; tests that need one still playing give
// the page a HeldWaveOutService and release its buffers themselves.
TEST_F(SpeakerTestPageTest, ButtonsFollowTheDriversChannelModeAtEveryActivation)
{
    installTestSound();
    wavetest::AlsaCapture capture;
    CSpkTestPage page(context);
    openSheet(page);
    struct Case {
        std::uint32_t driverMask;
        std::uint32_t enabled;
    };
    // Six buttons need 0x3F; 0x33 and 0x107 give the two pairs. The other masks here give the
    // front pair alone: 0x0F has the centre and subwoofer bits, yet neither button works.
    const Case cases[] = {{0x3F, 0x3F}, {0x33, 0x33}, {0x107, 0x33},
                          {0x03, 0x03}, {0x0F, 0x03}, {0x00, 0x03}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driverMask);
        ASSERT_TRUE(link.SetSpeakerConfig(c.driverMask));
        // A changed mask is picked up at activation, so the page is left and entered again.
        ASSERT_TRUE(sheet->setActivePage(1));
        ASSERT_TRUE(sheet->setActivePage(0));
        EXPECT_EQ(enabledButtons(page), c.enabled);
        EXPECT_EQ(page.control<QLabel>(1046)->text(), "");
    }
    // A driver that does not answer counts as two-channel mode.
    ASSERT_TRUE(link.SetSpeakerConfig(0x3F));
    // The mask was put back to 0x3F first: the last case also ended at 0x03, so without that a
    // stale answer would look the same as a failed read.
    server.control({{"op", "unpublish"}});
    ASSERT_TRUE(sheet->setActivePage(1));
    ASSERT_TRUE(sheet->setActivePage(0));
    EXPECT_EQ(enabledButtons(page), 0x03u);
}

TEST_F(SpeakerTestPageTest, WithoutTheTestSoundEveryButtonIsDisabled)
{
    CSpkTestPage page(context);
    // With all six speakers present, only the missing sound can be what disables the buttons.
    ASSERT_TRUE(link.SetSpeakerConfig(0x3F));
    openSheet(page);
    EXPECT_EQ(enabledButtons(page), 0u);
    EXPECT_EQ(page.control<QLabel>(1046)->text(), "Cannot load the wave file for testing!");
    EXPECT_EQ(ui::announcedName(*page.control<QLabel>(1046)), "Cannot load the wave file for testing!");

    // Installed later, it is found at the next activation.
    installTestSound();
    ASSERT_TRUE(sheet->setActivePage(1));
    ASSERT_TRUE(sheet->setActivePage(0));
    EXPECT_EQ(enabledButtons(page), 0x3Fu);
    EXPECT_EQ(page.control<QLabel>(1046)->text(), "");
}

TEST_F(SpeakerTestPageTest, ATestPlaysTheSoundInThatSpeakerDryAndRestoresEverything)
{
    installTestSound();
    wavetest::AlsaCapture capture;
    ASSERT_TRUE(link.SetSpeakerConfig(0x3F));
    link.SetEaxEnable(1);
    // The log then holds only the page's own writes, not the SetEaxEnable(1) above.
    server.clearRequestLog();

    CSpkTestPage page(context);
    openSheet(page);
    click(page, kCenter);
    EXPECT_EQ(enabledButtons(page), 0x04u) << "only the clicked button works during a test";
    EXPECT_EQ(eaxSwitchWrites(), (std::vector<std::int32_t>{0}));
    ASSERT_TRUE(waitForEndOfTest(page));
    EXPECT_EQ(enabledButtons(page), 0x3Fu);
    EXPECT_EQ(eaxSwitchWrites(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(driverEaxSwitch(), 1);

    // The whole test sound, in the centre slot (2) of six-channel frames, nothing elsewhere.
    std::ifstream in(testsupport::sandbox().root / "zelmora.wav", std::ios::binary);
    std::vector<char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Skips the 44 header bytes; the rest is 16-bit samples, two bytes each, so a file of 1044
    // bytes would give 500.
    std::vector<std::int16_t> sound((file.size() - 44) / 2);
    std::memcpy(sound.data(), file.data() + 44, sound.size() * 2);
    wavetest::expectSoundInSlot(capture.played(), sound, 6, 2);
}

TEST_F(SpeakerTestPageTest, EffectsThatWereOffStayOff)
{
    installTestSound();
    wavetest::AlsaCapture capture;
    link.SetEaxEnable(0);
    server.clearRequestLog();
    CSpkTestPage page(context);
    openSheet(page);
    click(page, kFrontRight);
    ASSERT_TRUE(waitForEndOfTest(page));
    // A write of 0, even one that changes nothing, would fail here: the page has to look at the
    // switch before touching it.
    EXPECT_TRUE(eaxSwitchWrites().empty());
    EXPECT_EQ(driverEaxSwitch(), 0);
}

// Every way a test can end while the sound is still playing: a device that holds the buffers
// keeps the sound going until the test ends it.
TEST_F(SpeakerTestPageTest, ATestEndsOnASecondClickOnLeavingThePageAndWhenTheSheetCloses)
{
    installTestSound();
    ASSERT_TRUE(link.SetSpeakerConfig(0x3F));
    enum class End { SecondClick, OtherPage, SheetClosed };
    for (End end : {End::SecondClick, End::OtherPage, End::SheetClosed}) {
        SCOPED_TRACE(int(end));
        link.SetEaxEnable(1);
        auto held = std::make_unique<HeldWaveOutService>();
        // Ownership moves to the page on the next line, so the reference is taken first.
        HeldWaveOutService& output = *held;
        CSpkTestPage page(context, std::move(held));
        openSheet(page);
        click(page, kRearRight);
        // Waits for six queued buffers so the test is really under way; with the rest held back
        // after two are released, the sound cannot end by itself before the switch below.
        ASSERT_TRUE(output.waitQueued(6));
        ASSERT_TRUE(output.release(2)); // a little of the sound has played
        EXPECT_EQ(driverEaxSwitch(), 0);

        switch (end) {
        case End::SecondClick:
            click(page, kRearRight);
            EXPECT_EQ(enabledButtons(page), 0x3Fu);
            break;
        case End::OtherPage:
            ASSERT_TRUE(sheet->setActivePage(1));
            break;
        case End::SheetClosed:
            sheet->destroyWindow();
            break;
        }
        EXPECT_FALSE(page.player().IsPlaying());
        EXPECT_FALSE(output.deviceOpen());
        EXPECT_EQ(output.queuedCount(), 0u);
        EXPECT_EQ(driverEaxSwitch(), 1) << "the effect switch is restored";
        // The sheet belongs to the fixture and would outlive this round's page, to which it
        // refers.
        sheet.reset();
    }
}

TEST_F(SpeakerTestPageTest, FourChannelModeAndTheOlderFourChannelMask)
{
    installTestSound();
    struct Case {
        std::uint32_t driverMask;
        std::uint32_t atActivation;
        std::uint32_t afterTest;
    };
    // 0x107 is treated as four-channel mode on activation, but a test's end looks at single bits.
    const Case cases[] = {{0x33, 0x33, 0x33}, {0x107, 0x33, 0x07}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driverMask);
        ASSERT_TRUE(link.SetSpeakerConfig(c.driverMask));
        auto held = std::make_unique<HeldWaveOutService>();
        HeldWaveOutService& output = *held;
        CSpkTestPage page(context, std::move(held));
        openSheet(page);
        EXPECT_EQ(enabledButtons(page), c.atActivation);
        click(page, kFrontLeft);
        ASSERT_TRUE(output.waitQueued(6));
        click(page, kFrontLeft);
        // 0x107 is bits 0, 1, 2 and 8. Bit 8 has no button, so the three low bits leave 0x07:
        // front pair and centre, no rear.
        EXPECT_EQ(enabledButtons(page), c.afterTest);
        sheet.reset();
    }
}

TEST_F(SpeakerTestPageTest, AFailedStartKeepsThePageAndAFurtherClickTriesAgain)
{
    installTestSound();
    ASSERT_TRUE(link.SetSpeakerConfig(0x3F));
    link.SetEaxEnable(1);
    auto held = std::make_unique<HeldWaveOutService>();
    HeldWaveOutService& output = *held;
    // Only the next open fails, so the second click on the same button succeeds.
    output.failNextOpen(platform::WaveOutError::Allocated);
    CSpkTestPage page(context, std::move(held));
    openSheet(page);
    click(page, kSubwoofer);
    EXPECT_FALSE(page.player().IsPlaying());
    // The clicked button is bit 3 and stays the only one enabled, as during a test, which is what
    // makes the second click possible.
    EXPECT_EQ(enabledButtons(page), 0x08u);
    EXPECT_EQ(driverEaxSwitch(), 0) << "left as set at the click";
    click(page, kSubwoofer);
    EXPECT_TRUE(page.player().IsPlaying());
    ASSERT_TRUE(output.waitQueued(6));
}

TEST_F(SpeakerTestPageTest, Screenshot)
{
#ifdef __SANITIZE_THREAD__
    // Painting runs on Qt's own worker threads, which ThreadSanitizer cannot see into.
    GTEST_SKIP() << "no painting under ThreadSanitizer";
#endif
    installTestSound();
    // With 0x33 the picture shows both enabled and disabled buttons.
    ASSERT_TRUE(link.SetSpeakerConfig(0x33));
    CSpkTestPage page(context);
    openSheet(page);
    sheet->show();
    const auto dir = std::filesystem::path(OSTREL_BIN_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(dir);
    const QImage shot = sheet->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString((dir / "speaker-test-page.png").string())));
}
