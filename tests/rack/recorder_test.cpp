// The recorder on the simulated recording device: the Attribute dialog and what it sends, the
// five recorder buttons, the saved wave file, the display and the recording-volume tool.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <fstream>

#include "attribute_dialog.h"
#include "platform/profile.h"
#include "rack_fixture.h"
#include "recording_mixer.h"
#include "res/attribute_ids.h"
#include "resource_library.h"
#include "scoped_env.h"
#include "ui/dialog_builder.h"

using namespace racktest;
using namespace tumbel::res;
using platform::WaveRecMode;

namespace {

// Tests use this path from both sides: some seed or delete the file before the window starts,
// others read back what the dialog stored in it.
std::filesystem::path iniFile()
{
    return testsupport::sandbox().root / "tumbel.ini";
}

// -1 stands for a key that is not there. The stored values are control ids such as 1011, so the
// two cannot be confused.
int stored(std::string_view key)
{
    return platform::profile::readInt(iniFile(), "Recording", key, -1);
}

bool checked(QDialog& dialog, int id)
{
    return ui::control<QAbstractButton>(dialog, id)->isChecked();
}
// Uses click() rather than setChecked(), so the button's click handling runs as well. That is why
// the same helper can press Cancel.
void choose(QDialog& dialog, int id)
{
    ui::control<QAbstractButton>(dialog, id)->click();
}
QLineEdit& rateField(QDialog& dialog)
{
    return *ui::control<QLineEdit>(dialog, IDC_USER_RATE_EDIT);
}
void pressOk(QDialog& dialog)
{
    // As a user would: the focus on OK, then the press.
    auto* ok = ui::control<QPushButton>(dialog, IDC_OK);
    // Moving the focus away from the rate field first gives the refusal test its meaning: if the
    // field has the focus afterwards, the dialog put it back there.
    ok->setFocus();
    ok->click();
}

// Runs command 1021 and `act` on the Attribute dialog while it is open; a dialog still open
// afterwards is cancelled. False when no dialog came up.
bool createRecording(tumbel::CVorlaneView& view, const std::function<void(QDialog&)>& act)
{
    bool ran = false;
    // Queued before the command because OnCommand(1021) does not return while the modal dialog is
    // open. The timer fires inside the dialog's own event loop, where activeModalWidget() finds
    // it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ran = dialog != nullptr;
        if (!dialog)
            return;
        act(*dialog);
        // `act` may already have closed the dialog with OK or Cancel. If it is still open, for
        // instance after a refused rate, it has to be rejected here, or the command below would
        // not return.
        if (dialog->isVisible())
            dialog->reject();
    });
    view.OnCommand(1021);
    return ran;
}

// Creates a recording with the three buttons chosen.
void createWith(tumbel::CVorlaneView& view, int rate, int size, int channels)
{
    // An ASSERT in a helper leaves the helper, not the test that called it. After a failure here
    // the caller goes on with its own checks.
    ASSERT_TRUE(createRecording(view, [&](QDialog& d) {
        choose(d, rate);
        choose(d, size);
        choose(d, channels);
        pressOk(d);
    }));
}

// The fields of the "fmt " chunk and the raw bytes of the "data" chunk, with sample rate and byte
// rate in 32 bits and the others in 16, as they are in the file.
struct WaveFile {
    std::uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0, byteRate = 0;
    std::vector<std::uint8_t> data;
};

// Puts a little-endian number together byte by byte, whatever the host's own order: the bytes 11
// 2B (hex) give 0x2B11, which is 11025. The inner cast to T comes before the shift so that a
// 32-bit value's top byte is not shifted as a signed int. at() throws when the read passes the end
// of the buffer.
template <class T> T le(const std::vector<std::uint8_t>& b, std::size_t at)
{
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<T>(static_cast<T>(b.at(at + i)) << (8 * i));
    return v;
}

// Parses a RIFF/WAVE file strictly enough to catch wrong sizes.
std::optional<WaveFile> readWave(const std::filesystem::path& file)
{
    // A file that cannot be opened gives an empty vector, which the length check below turns into
    // nullopt.
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    // The RIFF length counts what follows its own first 8 bytes, so a file of 44 bytes must say
    // 36. A header whose length was not brought up to date after the samples were written fails
    // here.
    if (le<std::uint32_t>(b, 4) != b.size() - 8)
        return std::nullopt;
    WaveFile w;
    bool haveFormat = false;
    // `at` stands on a chunk header: four letters of name, then a 32-bit length. The first one
    // follows the 12 bytes of RIFF, length and WAVE.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = le<std::uint32_t>(b, at + 4);
        // A chunk that claims more bytes than the file has left fails the whole parse, so a
        // truncated recording is not taken for a shorter one.
        if (at + 8 + size > b.size())
            return std::nullopt;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            w.format = le<std::uint16_t>(b, at + 8);
            w.channels = le<std::uint16_t>(b, at + 10);
            w.rate = le<std::uint32_t>(b, at + 12);
            w.byteRate = le<std::uint32_t>(b, at + 16);
            w.blockAlign = le<std::uint16_t>(b, at + 20);
            w.bits = le<std::uint16_t>(b, at + 22);
            // Samples mean nothing without their format, so a "data" chunk that comes before "fmt
            // " is passed over, and a file with no later one ends as nullopt.
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0 && haveFormat) {
            w.data.assign(b.begin() + static_cast<long>(at + 8),
                          b.begin() + static_cast<long>(at + 8 + size));
            return w;
        }
        // Chunks start at even offsets, and the pad byte is not part of the stored length: a chunk
        // of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace

TEST(RecorderAttributes, WithoutSettingsTheDialogOffersCdQualityAndSendsIt)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    ASSERT_TRUE(createRecording(view, [](QDialog& d) {
        EXPECT_TRUE(checked(d, IDC_RATE_44K));
        EXPECT_TRUE(checked(d, IDC_SIZE_16));
        EXPECT_TRUE(checked(d, IDC_STEREO));
        EXPECT_TRUE(rateField(d).text().isEmpty());
        pressOk(d);
    }));
    const platform::WaveRecFormat sent = rack.recorder->format();
    EXPECT_EQ(sent.samplesPerSec, 44100u);
    EXPECT_EQ(sent.bitsPerSample, 16);
    EXPECT_EQ(sent.channels, 2);
    // Derived from the three choices: 2 channels of 2 bytes make a block of 4, and 44100 blocks a
    // second make 176400 bytes.
    EXPECT_EQ(sent.avgBytesPerSec, 176400u);
    EXPECT_EQ(sent.blockAlign, 4);
    // Stopped means the device is open with no take running. OK opens the device but does not
    // start recording.
    EXPECT_EQ(rack.recorder->mode(), WaveRecMode::Stopped);
    EXPECT_TRUE(view.recorderState().formatShown);
    // Written as plain numbers on purpose of the check: settings files hold these ids, so
    // renumbering the controls would change what an existing file means, and the named constants
    // would hide that.
    EXPECT_EQ(stored("SampRate"), 1011);
    EXPECT_EQ(stored("SampSize"), 1015);
    EXPECT_EQ(stored("Channels"), 1017);
}

TEST(RecorderAttributes, EachChoiceSendsItsFormatAndIsStoredAsItsButton)
{
    struct Case {
        int rate, size, channels;
        std::uint32_t hz, bytesPerSec;
        std::uint16_t bits, count, align;
    };
    // Byte rate is rate times align, and align is channels times bytes per sample. In the second
    // row 2 channels of 1 byte give 2, and 22050 * 2 = 44100.
    const Case cases[] = {
        {IDC_RATE_11K, IDC_SIZE_8, IDC_MONO, 11025, 11025, 8, 1, 1},
        {IDC_RATE_22K, IDC_SIZE_8, IDC_STEREO, 22050, 44100, 8, 2, 2},
        {IDC_RATE_44K, IDC_SIZE_16, IDC_MONO, 44100, 88200, 16, 1, 2},
    };
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    // The cases share one window, so each Create also has to replace the format and the settings
    // left by the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        createWith(view, c.rate, c.size, c.channels);
        const platform::WaveRecFormat sent = rack.recorder->format();
        EXPECT_EQ(sent.samplesPerSec, c.hz);
        EXPECT_EQ(sent.avgBytesPerSec, c.bytesPerSec);
        EXPECT_EQ(sent.bitsPerSample, c.bits);
        EXPECT_EQ(sent.channels, c.count);
        EXPECT_EQ(sent.blockAlign, c.align);
        EXPECT_EQ(stored("SampRate"), c.rate);
        EXPECT_EQ(stored("SampSize"), c.size);
        EXPECT_EQ(stored("Channels"), c.channels);
        // The next dialog opens on what was chosen.
        EXPECT_TRUE(createRecording(view, [&](QDialog& d) {
            // These checks leave the dialog open, so createRecording cancels it. That closes the
            // device, and the next case opens it afresh.
            EXPECT_TRUE(checked(d, c.rate));
            EXPECT_TRUE(checked(d, c.size));
            EXPECT_TRUE(checked(d, c.channels));
        }));
    }
}

TEST(RecorderAttributes, UserRateIsAcceptedFrom8To48Kilohertz)
{
    struct Case {
        const char* typed;
        int hz; // 0: refused
    };
    // The field is in kilohertz, and a comma counts as the decimal sign: "11,025" is 11.025 kHz,
    // not eleven thousand. "7.9" and "48.001" sit just outside the two limits, at 7900 and 48001
    // Hz, and the long row of digits is far too large for an int.
    const Case cases[] = {
        {"8", 8000}, {"48", 48000}, {"11,025", 11025}, {"22.05", 22050},      {"7.9", 0},
        {"", 0},     {"48.001", 0}, {"abc", 0},        {"99999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::filesystem::remove(iniFile()); // each case starts from the defaults
        RackOnMachine rack;
        tumbel::CVorlaneView& view = rack.start();
        bool stayedOpen = false;
        ASSERT_TRUE(createRecording(view, [&](QDialog& d) {
            choose(d, IDC_RATE_USER);
            rateField(d).setText(QString::fromUtf8(c.typed));
            pressOk(d);
            // Has to be read here: createRecording cancels a dialog that is still open as soon as
            // this function returns.
            stayedOpen = d.isVisible();
            if (stayedOpen) {
                EXPECT_EQ(d.focusWidget(), &rateField(d));
            }
        }));
        if (c.hz != 0) {
            EXPECT_FALSE(stayedOpen);
            EXPECT_TRUE(rack.scripted.messages.requests.empty());
            EXPECT_EQ(rack.recorder->format().samplesPerSec, static_cast<std::uint32_t>(c.hz));
            EXPECT_EQ(stored("SampRate"), IDC_RATE_USER);
            continue;
        }
        EXPECT_TRUE(stayedOpen);
        // An ASSERT, because the next line indexes the list.
        ASSERT_EQ(rack.scripted.messages.requests.size(), 1u);
        const ui::MessageRequest& message = rack.scripted.messages.requests[0];
        EXPECT_EQ(message.text, "Invalid Sampling Rate!");
        EXPECT_EQ(message.caption, "ERROR");
        EXPECT_EQ(message.icon, ui::MessageIcon::Warning);
        EXPECT_EQ(rack.recorder->mode(), WaveRecMode::NotOpen);
        EXPECT_FALSE(view.recorderState().formatShown);
        // The settings file was removed at the start of the case, so -1 shows that the refused
        // choice was not written at all.
        EXPECT_EQ(stored("SampRate"), -1);
    }
}

TEST(RecorderAttributes, TheGermanDialogTakesARateWithADecimalComma)
{
    RackOnMachine rack;
    // Set before start(), which hands the loader to the application along with the other services.
    rack.resources = [] {
        return tumbel::loadFirstResourceModule({"tumbel0407.so"}, std::filesystem::path(OSTREL_BIN_DIR));
    };
    tumbel::CVorlaneView& view = rack.start();
    // Stops here if the program's own resources were used instead, since the German window title
    // below could not match then.
    ASSERT_FALSE(view.resources().isProgram()) << "the German pack is built beside the programs";
    ASSERT_TRUE(createRecording(view, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Aufnahmeformat");
        choose(d, IDC_RATE_USER);
        rateField(d).setText("11,025");
        pressOk(d);
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(rack.recorder->format().samplesPerSec, 11025u);
}

TEST(RecorderAttributes, StoredUserRateComesBackWithAnEmptyField)
{
    std::filesystem::create_directories(iniFile().parent_path());
    // Written before the window exists. The ids are the user rate, 8 bits and mono. The settings
    // hold the chosen button but not the typed number, which is why the field comes up empty.
    std::ofstream(iniFile()) << "[Recording]\nSampRate=1012\nSampSize=1014\nChannels=1016\n";
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    ASSERT_TRUE(createRecording(view, [&](QDialog& d) {
        EXPECT_TRUE(checked(d, IDC_RATE_USER));
        EXPECT_TRUE(checked(d, IDC_SIZE_8));
        EXPECT_TRUE(checked(d, IDC_MONO));
        EXPECT_TRUE(rateField(d).text().isEmpty());
        // An empty field is refused with a message and the dialog stays up, so the same dialog can
        // then take 16, meaning 16000 Hz.
        pressOk(d);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(rack.scripted.messages.requests.size(), 1u);
        rateField(d).setText("16");
        pressOk(d);
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(rack.recorder->format(), platform::WaveRecFormat::pcm(16000, 8, 1));
}

TEST(RecorderAttributes, HandEditedIdsMarkNothingAndKeepTheLastValues)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    createWith(view, IDC_RATE_22K, IDC_SIZE_8, IDC_MONO);
    // Changed behind the running program's back. The next dialog reads the file again, and 1234 is
    // none of the four rate buttons.
    platform::profile::writeInt(iniFile(), "Recording", "SampRate", 1234);
    ASSERT_TRUE(createRecording(view, [&](QDialog& d) {
        for (const int id : {IDC_RATE_11K, IDC_RATE_22K, IDC_RATE_44K, IDC_RATE_USER})
            EXPECT_FALSE(checked(d, id));
        pressOk(d);
    }));
    // With no rate marked, OK falls back on the last rate used, 22050, and not on the default of
    // 44100.
    EXPECT_EQ(rack.recorder->format().samplesPerSec, 22050u);
}

TEST(RecorderAttributes, DeviceThatCannotOpenLeavesTheDialogOpenSilently)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    // The scratch folder's name taken by a file: the device cannot spool, so it does not open.
    const auto blocker = testsupport::sandbox().root / "recorder";
    // An ofstream does not create folders, so without this the blocking file might not come into
    // being and the device would open.
    std::filesystem::create_directories(blocker.parent_path());
    std::ofstream(blocker) << "x";
    ASSERT_TRUE(createRecording(view, [&](QDialog& d) {
        pressOk(d);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(rack.scripted.messages.requests.empty());
        // With the obstacle gone, a second OK in the same dialog succeeds: the failed open left
        // nothing behind that stops a retry.
        std::filesystem::remove(blocker);
        pressOk(d);
        EXPECT_FALSE(d.isVisible());
    }));
    EXPECT_EQ(rack.recorder->mode(), WaveRecMode::Stopped);
}

TEST(RecorderAttributes, CancelDiscardsTheOpenRecordingButKeepsTheFormatShown)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    createWith(view, IDC_RATE_11K, IDC_SIZE_8, IDC_MONO);
    view.OnCommand(1022);
    rack.clock.advance(std::chrono::seconds(1));
    // A precondition: without a take in progress, the check below that Cancel clears the flag
    // would prove nothing.
    ASSERT_TRUE(view.state().m_bRecorded);
    ASSERT_TRUE(createRecording(view, [](QDialog& d) {
        // A different rate is picked before Cancel so that the checks can tell a dropped choice
        // from an applied one: both the shown format and the stored id must stay at 11 kHz.
        choose(d, IDC_RATE_44K);
        choose(d, IDC_CANCEL);
    }));
    EXPECT_EQ(rack.recorder->mode(), WaveRecMode::NotOpen);
    EXPECT_FALSE(view.state().m_bRecorded);
    EXPECT_TRUE(view.recorderState().formatShown);
    EXPECT_EQ(view.recorderState().format.rate, 11025);
    EXPECT_EQ(stored("SampRate"), IDC_RATE_11K);
}

TEST(RecorderUserRate, ReadsTheLeadingDecimalNumber)
{
    struct Case {
        const char* text;
        std::optional<int> hz;
    };
    // The function converts but does not check limits: "-5" gives -5000 and text without a number
    // gives 0, both left for the dialog's range check to refuse. No value comes back where the
    // result does not fit an int: "1e9" would be 1,000,000,000,000 Hz, and "inf" has no number at
    // all.
    const Case cases[] = {
        {"11.025", 11025}, {"11,025", 11025}, {" 8 ", 8000}, {"8 kHz", 8000},       {"+44.1", 44100},
        {"-5", -5000},     {"", 0},           {"abc", 0},    {"1e9", std::nullopt}, {"inf", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tumbel::userRateHz(QString::fromUtf8(c.text)), c.hz) << c.text;
}

TEST(RecorderCommands, WithoutADeviceNothingHappens)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    // Record, stop, play and save, in that order, with no recording created first.
    for (const int id : {1022, 1023, 1024, 1020})
        view.OnCommand(id);
    EXPECT_FALSE(view.state().m_bRecorded);
    EXPECT_TRUE(rack.scripted.files.requests.empty());
    EXPECT_EQ(rack.recorder->mode(), WaveRecMode::NotOpen);
}

TEST(RecorderCommands, SaveBeforeRecordAsksNothing)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    createWith(view, IDC_RATE_11K, IDC_SIZE_8, IDC_MONO);
    // The device is open here but nothing has been captured, so Save must not even bring up the
    // file dialog.
    view.OnCommand(1020);
    EXPECT_TRUE(rack.scripted.files.requests.empty());
}

TEST(RecorderCommands, RecordStopRecordAppendsAndSavesWhatWasCaptured)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    createWith(view, IDC_RATE_11K, IDC_SIZE_16, IDC_STEREO);
    constexpr int kRate = 11025;

    view.OnCommand(1022);
    // Simulated time moves by exactly the amount given, so the take's length is exact: one second
    // is 11025 frames.
    rack.clock.advance(std::chrono::seconds(1));
    view.OnCommand(1023);
    rack.clock.advance(std::chrono::milliseconds(500)); // not recorded
    // Playback in between must not move where the next take goes.
    view.OnCommand(1024);
    EXPECT_EQ(rack.recorder->mode(), WaveRecMode::Playing);
    // The simulated input runs on while nothing is recorded. The second take therefore begins at 1
    // + 0.5 + 0.2 = 1.7 s of input.
    rack.clock.advance(std::chrono::milliseconds(200));
    view.OnCommand(1023);
    view.OnCommand(1022);
    rack.clock.advance(std::chrono::seconds(1));
    view.OnCommand(1023);
    EXPECT_TRUE(view.state().m_bRecorded);

    const auto file = testsupport::sandbox().base / "take.wav";
    // Queued before the command, because the scripted file dialog answers at once and counts as
    // cancelled when it has no answer.
    rack.scripted.files.answers.push_back(QString::fromStdString(file.string()));
    view.OnCommand(1020);
    ASSERT_EQ(rack.scripted.files.requests.size(), 1u);
    const ui::FileDialogRequest& asked = rack.scripted.files.requests[0];
    EXPECT_EQ(asked.mode, ui::FileDialogRequest::Mode::Save);
    EXPECT_EQ(asked.defaultSuffix, "wav");
    EXPECT_TRUE(asked.filter.contains("*.wav"));
    EXPECT_TRUE(asked.confirmOverwrite);
    EXPECT_TRUE(asked.fileName.isEmpty());

    const std::optional<WaveFile> wave = readWave(file);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->format, 1);
    EXPECT_EQ(wave->channels, 2);
    EXPECT_EQ(wave->rate, static_cast<std::uint32_t>(kRate));
    EXPECT_EQ(wave->byteRate, static_cast<std::uint32_t>(kRate * 4));
    EXPECT_EQ(wave->blockAlign, 4);
    EXPECT_EQ(wave->bits, 16);
    // Two takes of a second each: input frames 0.. and, after the gap, from 1.7 s on.
    const std::size_t frames = wave->data.size() / 4;
    // Two seconds in total: the stop and the playback added no frames, and the second take did not
    // overwrite the first.
    ASSERT_EQ(frames, 2u * kRate);
    // Maps a frame of the file to the frame of the input it came from. Frame 11024 is still
    // itself; frame 11025, the first of the second take, is input frame 18742, from 1.7 * 11025 =
    // 18742.5 cut to a whole number.
    const auto inputFrame = [&](std::size_t i) {
        return i < kRate ? i : static_cast<std::size_t>(1.7 * kRate) + (i - kRate);
    };
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < 2; ++c) {
            // The simulated device delivers the frame number as the sample, with 1000 added on the
            // second channel. Frame 11025 of the file must hold 18742 and 19742, so lost, repeated
            // or swapped samples show up. The largest value is 30766, which fits 16 bits.
            const auto want = static_cast<std::uint16_t>(inputFrame(i) + 1000 * c);
            const auto got = le<std::uint16_t>(wave->data, 4 * i + 2 * c);
            ASSERT_EQ(got, want) << "frame " << i << " channel " << c;
        }
    }

    // The recording stays: it can be saved again, and a new one starts empty and unsaveable.
    rack.scripted.files.answers.push_back(
        QString::fromStdString((testsupport::sandbox().base / "b.wav").string()));
    view.OnCommand(1020);
    EXPECT_TRUE(readWave(testsupport::sandbox().base / "b.wav"));
    createWith(view, IDC_RATE_11K, IDC_SIZE_16, IDC_STEREO);
    EXPECT_EQ(rack.recorder->recordedBytes(), 0u);
    // The count below stays at 2 because this third Save asks for no file.
    view.OnCommand(1020);
    EXPECT_EQ(rack.scripted.files.requests.size(), 2u);
}

TEST(RecorderCommands, AFailedSaveNamesCauseAndPathAndKeepsTheRecording)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    createWith(view, IDC_RATE_11K, IDC_SIZE_8, IDC_MONO);
    view.OnCommand(1022);
    rack.clock.advance(std::chrono::seconds(1));
    view.OnCommand(1023);
    const std::uint64_t recorded = rack.recorder->recordedBytes();
    ASSERT_GT(recorded, 0u);

    // Places no one can write to, root included: under a regular file, and in /proc (whose
    // refusal the kernel words as it likes).
    const std::filesystem::path notAFolder = testsupport::sandbox().base / "notes.txt";
    std::ofstream(notAFolder) << "a file, not a folder";
    // `cause` is empty where the wording of the error is not fixed. Then the second line just has
    // to hold some text.
    struct Case {
        std::filesystem::path target;
        std::optional<std::errc> cause;
    };
    const Case cases[] = {
        {notAFolder / "take.wav", std::errc::not_a_directory},
        {"/proc/take.wav", std::nullopt},
    };
    // A reference to the script's own list, so clearing it in the loop makes messages[0] belong to
    // the current case.
    auto& messages = rack.scripted.messages.requests;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        messages.clear();
        rack.scripted.files.answers.push_back(QString::fromStdString(c.target.string()));
        view.OnCommand(1020);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, ui::MessageIcon::Warning);
        // The path on the first line, the cause in the system's words on the next.
        const QStringList lines = messages[0].text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].contains(QString::fromStdString(c.target.string())));
        EXPECT_FALSE(lines[1].trimmed().isEmpty());
        if (c.cause) {
            // The expected text is taken from the standard library rather than written out, so the
            // test does not depend on one system's wording.
            EXPECT_EQ(lines[1], QString::fromStdString(std::make_error_code(*c.cause).message()));
        }
        EXPECT_FALSE(std::filesystem::exists(c.target));
    }

    // Nothing was lost: the whole recording saves elsewhere afterwards.
    EXPECT_TRUE(view.state().m_bRecorded);
    EXPECT_EQ(rack.recorder->recordedBytes(), recorded);
    messages.clear();
    const auto elsewhere = testsupport::sandbox().base / "elsewhere.wav";
    rack.scripted.files.answers.push_back(QString::fromStdString(elsewhere.string()));
    view.OnCommand(1020);
    EXPECT_TRUE(messages.empty());
    const std::optional<WaveFile> wave = readWave(elsewhere);
    ASSERT_TRUE(wave);
    // The header is not counted in recordedBytes(), so the sample data alone must match it.
    EXPECT_EQ(wave->data.size(), recorded);
}

TEST(RecorderCommands, CancelledSaveWritesNothing)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    createWith(view, IDC_RATE_11K, IDC_SIZE_8, IDC_MONO);
    view.OnCommand(1022);
    rack.clock.advance(std::chrono::milliseconds(100));
    view.OnCommand(1020); // the script has no answer: cancelled
    EXPECT_EQ(rack.scripted.files.requests.size(), 1u);
    // No path was chosen, so there is no single place to look. The whole sandbox folder is
    // searched for a stray file.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::sandbox().base))
        EXPECT_NE(entry.path().extension(), ".wav") << entry.path();
    EXPECT_EQ(rack.recorder->mode(), WaveRecMode::Recording); // a cancelled save leaves the take running
}

TEST(RecorderCommands, ShutdownClosesTheRecording)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    createWith(view, IDC_RATE_11K, IDC_SIZE_8, IDC_MONO);
    view.OnCommand(1022);
    // The window closes in the middle of a take. The recorder belongs to the fixture and not to
    // the window, so its mode can still be read afterwards.
    rack.close();
    EXPECT_EQ(rack.recorder->mode(), WaveRecMode::NotOpen);
}

namespace {

// The recorder's part of the panel: its four digits and its format line.
QImage recorderArea(const QImage& panel)
{
    // Comparing this part alone keeps the rest of the panel from affecting the result.
    return panel.copy(QRect(210, 180, 85, 40));
}

// Draws the given values with a fresh PanelDisplay on the same skin. Both pictures come from the
// same drawing code, so the comparison shows that the view passes on the right values, not that
// the digits themselves look right.
QImage expectedRecorderArea(const QImage& skin, const tumbel::RecorderValues& values)
{
    tumbel::PanelDisplay reference;
    reference.drawStatic(skin);
    reference.begin(skin);
    reference.drawRecorder(values);
    reference.end();
    return recorderArea(reference.panel());
}

} // namespace

TEST(RecorderDisplay, ShowsTheRecordingTimeAndOnceSetUpTheFormat)
{
    RackOnMachine rack;
    tumbel::CVorlaneView& view = rack.start();
    const QImage skin = view.skin().image();
    // The test calls the tick itself before it reads the panel, so the picture does not depend on
    // a real timer.
    view.OnTick();
    EXPECT_EQ(recorderArea(view.display().panel()), expectedRecorderArea(skin, {}));

    createWith(view, IDC_RATE_22K, IDC_SIZE_8, IDC_STEREO);
    view.OnCommand(1022);
    rack.clock.advance(std::chrono::seconds(65));
    view.OnTick();
    const tumbel::RecorderValues recording{
        .positionMs = 65000, .formatShown = true, .channels = 2, .bits = 8, .rate = 22050};
    const QImage shown = recorderArea(view.display().panel());
    EXPECT_EQ(shown, expectedRecorderArea(skin, recording));
    // Guards the check above: if the format line were not drawn, or lay outside the compared area,
    // both pictures would be equal with or without it.
    EXPECT_NE(shown, expectedRecorderArea(skin, {.positionMs = 65000}));

    // A cancelled Create closes the device: the time goes back to zero, the format stays.
    ASSERT_TRUE(createRecording(view, [](QDialog& d) { d.reject(); }));
    view.OnTick();
    EXPECT_EQ(recorderArea(view.display().panel()),
              expectedRecorderArea(skin, {.formatShown = true, .channels = 2, .bits = 8, .rate = 22050}));
}

TEST(RecorderInputSource, StartsTheConfiguredOrTheFirstInstalledTool)
{
    const auto bin = testsupport::sandbox().base / "bin";
    std::filesystem::create_directories(bin);
    const auto alsamixer = bin / "alsamixer";
    std::ofstream(alsamixer) << "#!/bin/sh\n";
    // A plain ofstream creates a file without the execute permission, which a program found
    // through PATH needs.
    std::filesystem::permissions(alsamixer, std::filesystem::perms::owner_all);
    const auto empty = testsupport::sandbox().base / "nothing";
    std::filesystem::create_directories(empty);

    // `starts` holds the launcher's answers in order, true for a tool that started. `tried` is the
    // full list of command lines expected.
    struct Case {
        const char* name;
        std::optional<std::string> configured;
        std::filesystem::path path;
        std::deque<bool> starts;
        std::vector<QString> tried;
    };
    const QString pavucontrol = "pavucontrol --tab=4";
    const QString terminal = "x-terminal-emulator -e alsamixer -V capture";
    // A configured tool that fails to start is not replaced by another. Without a setting, the
    // next tool is tried after each failure until one starts. The terminal commands depend on
    // alsamixer being found, so with the empty folder the search ends after pavucontrol. An empty
    // setting behaves like none.
    const Case cases[] = {
        {"configured", "my-mixer --capture", bin, {false}, {"my-mixer --capture"}},
        {"pulseaudio", std::nullopt, bin, {true}, {pavucontrol}},
        {"terminal", std::nullopt, bin, {false, true}, {pavucontrol, terminal}},
        {"xterm",
         std::nullopt,
         bin,
         {false, false, true},
         {pavucontrol, terminal, "xterm -e alsamixer -V capture"}},
        {"no alsamixer", std::nullopt, empty, {false}, {pavucontrol}},
        {"empty setting", "", empty, {false}, {pavucontrol}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedEnv configured("OSTREL_RECORDING_MIXER",
                                          c.configured ? c.configured->c_str() : nullptr);
        // Kept in a named variable so that the pointer passed on below stays valid.
        const std::string searchPath = c.path.string();
        // PATH is narrowed to the case's own folder, so tools installed on the machine running the
        // tests do not change the outcome.
        testsupport::ScopedEnv path("PATH", searchPath.c_str());
        RackOnMachine rack;
        tumbel::CVorlaneView& view = rack.start();
        rack.scripted.launcher.answers = c.starts;
        view.OnCommand(1019);
        // Comparing the complete list also catches a further attempt made after a tool has already
        // started.
        EXPECT_EQ(rack.scripted.launcher.commandLines, c.tried);
    }
}
