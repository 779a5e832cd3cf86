// The recorder's behaviour on the simulated device: formats, appending takes, positions, the
// saved file, and what a failing save or a long recording must not cost.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "platform/safe_file.h"
#include "platform/virtual_clock.h"
#include "platform/waverec.h"
#include "sandbox.h"
#include "waverec_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::WaveRecError;
using platform::WaveRecFormat;
using platform::WaveRecMode;

// The simulated input: frame n, channel c holds (n + 1000 c) mod 2^bits, little-endian.
std::vector<std::byte> inputFrames(const WaveRecFormat& f, std::uint64_t first, std::uint64_t end)
{
    // The range is half open, so `end` itself is not produced and equal bounds give an empty
    // vector. The offset of 1000 between channels makes swapped or dropped channels show up as
    // wrong bytes, not only a wrong length.
    std::vector<std::byte> out;
    for (std::uint64_t n = first; n < end; ++n) {
        for (std::uint64_t c = 0; c < f.channels; ++c) {
            const std::uint64_t v = n + 1000 * c;
            // Low byte first: frame 300 of channel 1 is 1300, 0x0514, stored as 14 05 in 16 bits.
            // In 8 bits only the low byte stays, so the value wraps every 256 frames.
            for (int b = 0; b < f.bitsPerSample / 8; ++b)
                out.push_back(std::byte((v >> (8 * b)) & 0xFF));
        }
    }
    return out;
}

// `a` is taken by value and grown in place, so a caller's own vector stays as it was.
std::vector<std::byte> concat(std::vector<std::byte> a, const std::vector<std::byte>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller that
// must tell them apart checks for existence first.
std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Members are built in this order and destroyed in reverse, so the clock exists before the
// recorder made from it and outlives it. Keep `clock` first.
struct SimRecorder {
    platform::VirtualClock clock;
    std::unique_ptr<platform::WaveRecorder> rec = platform::makeSimulatedWaveRecorder(clock);

    // Opens a recording in `format`.
    void open(const WaveRecFormat& format)
    {
        // A failing ASSERT returns from this helper only; the test that called it runs on, and its
        // later checks fail too.
        ASSERT_EQ(rec->open(), WaveRecError::Ok);
        ASSERT_EQ(rec->setFormat(format), WaveRecError::Ok);
    }
    // One take: record for `length` of clock time, then stop.
    void take(std::chrono::milliseconds length)
    {
        ASSERT_EQ(rec->seekToEnd(), WaveRecError::Ok);
        ASSERT_EQ(rec->record(), WaveRecError::Ok);
        // Sound arrives only as this clock moves, so a take costs no real time and its length is
        // exact: 500 ms at 44100 Hz is 22050 frames.
        clock.advance(length);
        ASSERT_EQ(rec->stop(), WaveRecError::Ok);
    }
};

// Makes every write beyond `bytes` into any file fail (EFBIG), as a full disk would, while it lives.
class FileSizeLimit {
public:
    // Only the soft limit is lowered. The hard limit is kept, because a process without privileges
    // could not raise it again afterwards. The limit covers the whole process, so the tests hold
    // this object in a narrow block.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN); // the error, not the signal, is what is tested
        rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the signal's old handling does; the other way round, a write in
    // between could meet the low limit with the signal's default action, which ends the process.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

// The second field of statm counts resident pages, hence the product with the page size: 5000
// pages of 4096 bytes are 20,480,000 bytes. An unreadable file gives 0.
std::uint64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * std::uint64_t(::sysconf(_SC_PAGESIZE));
}

} // namespace

TEST(WaveRecFormat, DerivesByteRateAndBlockAlignFromRateSizeAndChannels)
{
    // The expected numbers are written out, not computed, so the test does not repeat the formula
    // it checks. For 44100/16/2 a frame is 2 channels of 2 bytes, 4 in all, and 44100 times 4 is
    // 176400 bytes a second.
    struct Case {
        std::uint32_t rate;
        std::uint16_t bits, channels;
        std::uint32_t bytesPerSec;
        std::uint16_t blockAlign;
    };
    for (const Case& c : {Case{44100, 16, 2, 176400, 4}, Case{11025, 8, 1, 11025, 1},
                          Case{22050, 16, 1, 44100, 2}, Case{48000, 8, 2, 96000, 2}}) {
        const WaveRecFormat f = WaveRecFormat::pcm(c.rate, c.bits, c.channels);
        EXPECT_EQ(f.avgBytesPerSec, c.bytesPerSec) << c.rate << "/" << c.bits << "/" << c.channels;
        EXPECT_EQ(f.blockAlign, c.blockAlign) << c.rate << "/" << c.bits << "/" << c.channels;
        EXPECT_TRUE(f.valid());
    }
}

TEST(WaveRecorderSim, RefusesFormatsThatDoNotAddUpAndKeepsItsOwn)
{
    SimRecorder s;
    s.open(WaveRecFormat::pcm(22050, 16, 1));
    // Starts from a format that adds up and spoils what `change` touches, so a refusal can only
    // come from that one field.
    auto with = [](auto change) {
        WaveRecFormat f = WaveRecFormat::pcm(44100, 16, 2);
        change(f);
        return f;
    };
    // The first two contradict their other fields: the alignment should be 4 and the byte rate
    // 176400. The other four are refused for a value itself: 12 bits, no channels, a rate of zero
    // and a rate of 999.
    const WaveRecFormat bad[] = {
        with([](WaveRecFormat& f) { f.blockAlign = 2; }),
        with([](WaveRecFormat& f) { f.avgBytesPerSec = 44100; }),
        WaveRecFormat::pcm(44100, 12, 2),
        WaveRecFormat::pcm(44100, 16, 0),
        WaveRecFormat::pcm(0, 16, 2),
        WaveRecFormat::pcm(999, 8, 1),
    };
    for (const WaveRecFormat& f : bad) {
        EXPECT_EQ(s.rec->setFormat(f), WaveRecError::BadFormat)
            << f.samplesPerSec << "/" << f.bitsPerSample << "/" << f.channels << " align " << f.blockAlign;
        // Checked after every refusal, so a setter that stores the format first and validates it
        // later would be caught.
        EXPECT_EQ(s.rec->format(), WaveRecFormat::pcm(22050, 16, 1));
    }
}

TEST(WaveRecorderSim, EveryOperationNeedsAnOpenRecording)
{
    SimRecorder s;
    std::error_code why;
    EXPECT_EQ(s.rec->record(), WaveRecError::NotOpen);
    EXPECT_EQ(s.rec->play(), WaveRecError::NotOpen);
    EXPECT_EQ(s.rec->stop(), WaveRecError::NotOpen);
    EXPECT_EQ(s.rec->seekToEnd(), WaveRecError::NotOpen);
    EXPECT_EQ(s.rec->setFormat(WaveRecFormat::pcm(44100, 16, 2)), WaveRecError::NotOpen);
    // Refusing is not enough: the save must also leave no file behind, which the next line checks.
    EXPECT_EQ(s.rec->save(testsupport::sandbox().base / "x.wav", why), WaveRecError::NotOpen);
    EXPECT_FALSE(fs::exists(testsupport::sandbox().base / "x.wav"));
    EXPECT_EQ(s.rec->positionMs(), 0u);
    EXPECT_EQ(s.rec->mode(), WaveRecMode::NotOpen);

    // The second half goes through a full life, open, take and close, to show that closing leads
    // back to the same refusals and that reopening brings back neither the sound nor the chosen
    // format.
    s.open(WaveRecFormat::pcm(44100, 16, 2));
    s.take(1s);
    s.rec->close();
    EXPECT_EQ(s.rec->record(), WaveRecError::NotOpen) << "close discards the recording";
    ASSERT_EQ(s.rec->open(), WaveRecError::Ok);
    EXPECT_EQ(s.rec->lengthMs(), 0u) << "a new recording starts empty";
    EXPECT_EQ(s.rec->format(), WaveRecFormat{}) << "and in the device's own format";
}

TEST(WaveRecorderSim, RecordStopRecordAppendsTheSecondTakeAndSavesBoth)
{
    SimRecorder s;
    const WaveRecFormat format = WaveRecFormat::pcm(44100, 16, 2);
    s.open(format);
    // The simulated input runs on while nothing records, so this second moves the first take to
    // frame 44100. The later pause works the same way: the second take starts at 3.5 s, frame
    // 154350, and 250 ms more end it at 165375.
    s.clock.advance(1s);
    s.take(500ms); // input frames 44100 .. 66150
    EXPECT_EQ(s.rec->positionMs(), 500u);
    s.clock.advance(2s); // not recording: these frames are not kept
    ASSERT_EQ(s.rec->seekToStart(), WaveRecError::Ok);
    s.take(250ms); // 154350 .. 165375, after the first take whatever the position
    EXPECT_EQ(s.rec->lengthMs(), 750u);
    EXPECT_EQ(s.rec->positionMs(), 750u);

    const fs::path file = testsupport::sandbox().base / "take.wav";
    std::error_code why;
    ASSERT_EQ(s.rec->save(file, why), WaveRecError::Ok) << why.message();
    waverectest::SavedWave saved;
    ASSERT_TRUE(waverectest::readSavedWave(file, saved));
    EXPECT_EQ(saved.formatTag, 1);
    EXPECT_EQ(saved.format, format);
    // The RIFF size leaves out the eight bytes of the chunk's own id and size field.
    EXPECT_EQ(saved.riffSize, saved.fileSize - 8);
    EXPECT_EQ(saved.data, concat(inputFrames(format, 44100, 66150), inputFrames(format, 154350, 165375)));
    EXPECT_EQ(s.rec->recordedBytes(), saved.data.size());
}

TEST(WaveRecorderSim, AnOddDataSizeIsPaddedAndCountedInTheRiffSize)
{
    SimRecorder s;
    const WaveRecFormat format = WaveRecFormat::pcm(11025, 8, 1);
    s.open(format);
    // 11025 Hz for 1 ms is 11.025 frames; the fraction is dropped, which gives the odd byte count
    // this test needs.
    s.take(1ms); // 11 frames of one byte
    const fs::path file = testsupport::sandbox().base / "odd.wav";
    std::error_code why;
    ASSERT_EQ(s.rec->save(file, why), WaveRecError::Ok);
    waverectest::SavedWave saved;
    ASSERT_TRUE(waverectest::readSavedWave(file, saved));
    EXPECT_EQ(saved.format.avgBytesPerSec, 11025u);
    EXPECT_EQ(saved.format.blockAlign, 1);
    EXPECT_EQ(saved.data, inputFrames(format, 0, 11));
    // A header of 44 bytes, then 11 bytes of sound and one of padding: 56. The data chunk's own
    // size stays 11, since the comparison above finds no padding in the data, while the RIFF size
    // counts it and is 48.
    EXPECT_EQ(saved.fileSize, 44u + 12u);
    EXPECT_EQ(saved.riffSize, saved.fileSize - 8);
}

TEST(WaveRecorderSim, PositionFollowsRecordingSeekingAndPlayback)
{
    SimRecorder s;
    s.open(WaveRecFormat::pcm(44100, 16, 2));
    ASSERT_EQ(s.rec->record(), WaveRecError::Ok);
    s.clock.advance(1200ms);
    EXPECT_EQ(s.rec->mode(), WaveRecMode::Recording);
    EXPECT_EQ(s.rec->positionMs(), 1200u) << "recording: the position is the growing end";
    ASSERT_EQ(s.rec->stop(), WaveRecError::Ok);

    ASSERT_EQ(s.rec->seekToStart(), WaveRecError::Ok);
    EXPECT_EQ(s.rec->positionMs(), 0u);
    ASSERT_EQ(s.rec->play(), WaveRecError::Ok);
    s.clock.advance(300ms);
    EXPECT_EQ(s.rec->mode(), WaveRecMode::Playing);
    EXPECT_EQ(s.rec->positionMs(), 300u);
    ASSERT_EQ(s.rec->stop(), WaveRecError::Ok);
    s.clock.advance(5s);
    EXPECT_EQ(s.rec->positionMs(), 300u) << "stop keeps the position";

    ASSERT_EQ(s.rec->play(), WaveRecError::Ok) << "play goes on from the position";
    // Only 900 ms are left after position 300, so the clock runs far past the end and the position
    // must stop at 1200.
    s.clock.advance(10s);
    EXPECT_EQ(s.rec->mode(), WaveRecMode::Stopped) << "playback ends at the end of the recording";
    EXPECT_EQ(s.rec->positionMs(), 1200u);
    EXPECT_EQ(s.rec->lengthMs(), 1200u) << "playing adds nothing";

    // Playing at the end is not an error: the call returns Ok and the mode is Stopped at once.
    ASSERT_EQ(s.rec->play(), WaveRecError::Ok);
    EXPECT_EQ(s.rec->mode(), WaveRecMode::Stopped) << "at the end there is nothing to play";
}

TEST(WaveRecorderSim, TheFormatIsFixedOnceSoundIsRecorded)
{
    SimRecorder s;
    const WaveRecFormat format = WaveRecFormat::pcm(44100, 16, 2);
    s.open(format);
    s.take(10ms);
    // The 10 ms take holds 441 frames, enough to fix the format. Only a different format is
    // refused.
    EXPECT_EQ(s.rec->setFormat(WaveRecFormat::pcm(11025, 8, 1)), WaveRecError::NotEmpty);
    EXPECT_EQ(s.rec->format(), format);
    EXPECT_EQ(s.rec->setFormat(format), WaveRecError::Ok) << "the same format again is no change";
}

TEST(WaveRecorderSim, AFailedSaveLeavesTheOldFileAndNoTemporaries)
{
    struct Case {
        const char* name;
        fs::path target;
        std::function<void()> prepare;
    };
    const fs::path base = testsupport::sandbox().base;
    const fs::path locked = base / "locked";
    // The `prepare` functions run in the loop below, not while this table is built. The same take
    // is offered to every case, so each failure must also leave the recording fit for the next
    // save.
    const std::vector<Case> cases = {
        {"missing folder", base / "missing" / "x.wav", [] {}},
        {"folder in the way", base / "dir.wav", [&] { fs::create_directories(base / "dir.wav" / "inner"); }},
        {"read-only folder", locked / "old.wav",
         [&] {
             // The old file has to be written before the folder loses its write permission. Read
             // and execute stay, so the test can still list the folder and read the file.
             fs::create_directories(locked);
             std::ofstream(locked / "old.wav") << "old recording";
             fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
         }},
    };
    SimRecorder s;
    s.open(WaveRecFormat::pcm(44100, 16, 2));
    s.take(100ms);
    for (const Case& c : cases) {
        c.prepare();
        // Taken after `prepare` and before the save, so it describes exactly what the save finds.
        const bool existed = fs::exists(c.target);
        const std::string before = existed ? contentOf(c.target) : "";
        if (c.name == std::string("read-only folder") && ::access(locked.c_str(), W_OK) == 0) {
            fs::permissions(locked, fs::perms::owner_all);
            continue; // privileged: a read-only folder does not stop this user
        }
        std::error_code why;
        EXPECT_EQ(s.rec->save(c.target, why), WaveRecError::SaveError) << c.name;
        EXPECT_TRUE(why) << c.name;
        // The folder in the way exists too but has no content to compare.
        if (existed && fs::is_regular_file(c.target)) {
            EXPECT_EQ(contentOf(c.target), before) << c.name;
        }
        // In the first case the parent folder does not exist, and iterating over it would throw.
        if (fs::exists(c.target.parent_path())) {
            for (const auto& entry : fs::directory_iterator(c.target.parent_path()))
                EXPECT_FALSE(platform::isTemporaryName(c.target, entry.path().filename().string())) << c.name;
        }
    }
    // Write permission comes back so that the last save can succeed, into the very folder that
    // refused it before.
    fs::permissions(locked, fs::perms::owner_all);
    std::error_code why;
    EXPECT_EQ(s.rec->save(locked / "old.wav", why), WaveRecError::Ok)
        << "the recording survived the failures";
}

TEST(WaveRecorderSim, AFullDiskEndsTheRecordingWithWhatItHoldsAndASaveCutShortKeepsTheOldFile)
{
    SimRecorder s;
    const WaveRecFormat format = WaveRecFormat::pcm(44100, 16, 2);
    s.open(format);
    {
        // Ten seconds at 176400 bytes each are 1,764,000 bytes, well over this limit. The mode is
        // asked inside the block, while the limit still holds.
        FileSizeLimit disk(1'000'000);
        ASSERT_EQ(s.rec->record(), WaveRecError::Ok);
        s.clock.advance(10s); // 1.7 MB of sound arriving
        EXPECT_EQ(s.rec->mode(), WaveRecMode::Stopped) << "recording ended by itself";
    }
    const std::uint64_t kept = s.rec->recordedBytes();
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept, 1'000'000u);
    EXPECT_EQ(kept % format.blockAlign, 0u) << "whole frames only";

    const fs::path file = testsupport::sandbox().base / "take.wav";
    std::ofstream(file) << "the old take";
    std::error_code why;
    {
        // Lower than the recording's limit, so the sound already kept no longer fits into the new
        // file.
        FileSizeLimit disk(500'000); // the save fails in the middle of the sound
        EXPECT_EQ(s.rec->save(file, why), WaveRecError::SaveError);
    }
    // The caller gets the system's own reason, not just a general save error.
    EXPECT_EQ(why, std::errc::file_too_large);
    EXPECT_EQ(contentOf(file), "the old take");

    ASSERT_EQ(s.rec->save(file, why), WaveRecError::Ok) << why.message();
    waverectest::SavedWave saved;
    ASSERT_TRUE(waverectest::readSavedWave(file, saved));
    // The clock had not moved before recording, so the kept sound starts at frame 0. Were all
    // 1,000,000 bytes kept, that would be frames 0 up to 250000.
    EXPECT_EQ(saved.data, inputFrames(format, 0, kept / format.blockAlign));
}

TEST(WaveRecorderSim, TheSpoolIsAPrivateNamelessFileUnderTheSystemRoot)
{
    const fs::path folder = testsupport::sandbox().root / "recorder";
    fs::create_directories(folder);
    // Replacing the permissions makes them owner-only whatever the umask; with a folder open to
    // all, opening is refused, as the next test shows.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // A spool a crash left behind, and a planted link with a spool's name.
    std::ofstream(folder / ".recording.AbC123") << "stale";
    const fs::path victim = testsupport::sandbox().base / "victim";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, folder / ".recording.LnK456");

    SimRecorder s;
    s.open(WaveRecFormat::pcm(44100, 16, 2));
    s.take(1s);
    // Opening clears away the stale regular file but neither removes the link nor writes through
    // it to its target.
    EXPECT_FALSE(fs::exists(folder / ".recording.AbC123"));
    EXPECT_TRUE(fs::is_symlink(folder / ".recording.LnK456"));
    EXPECT_EQ(contentOf(victim), "precious");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The recorder is still open here, so a spool with a directory entry would be listed.
    EXPECT_EQ(names, std::vector<std::string>{".recording.LnK456"}) << "the spool itself has no name";
    EXPECT_EQ(s.rec->recordedBytes(), 176400u);
}

TEST(WaveRecorderSim, OpenFailsWhenTheSpoolFolderCannotBeTrusted)
{
    const fs::path folder = testsupport::sandbox().root / "recorder";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    SimRecorder s;
    EXPECT_EQ(s.rec->open(), WaveRecError::SpoolError);
    // The failed open must leave no half-open recorder behind.
    EXPECT_EQ(s.rec->mode(), WaveRecMode::NotOpen);
}

TEST(WaveRecorderSim, ALongRecordingGrowsTheSpoolNotTheMemory)
{
    SimRecorder s;
    s.open(WaveRecFormat::pcm(44100, 16, 2));
    ASSERT_EQ(s.rec->record(), WaveRecError::Ok);
    // Measured after recording has started, so what opening and starting cost is part of the
    // baseline and only growth with the length counts.
    const std::uint64_t before = residentBytes();
    for (int second = 0; second < 300; ++second) {
        s.clock.advance(1s);
        s.rec->positionMs(); // the display's poll: the device catches up
    }
    ASSERT_EQ(s.rec->stop(), WaveRecError::Ok);
    // 52,920,000 bytes; the 16 MiB allowed below is less than a third of that, yet leaves room for
    // buffers.
    EXPECT_EQ(s.rec->recordedBytes(), 300u * 176400u);
    // Five minutes are 53 MB of sound; held in memory they would show here.
    EXPECT_LT(residentBytes(), before + 16u * 1024 * 1024);
}

TEST(WaveRecorderSim, ChosenByConfiguration)
{
    platform::VirtualClock clock;
    ::setenv("OSTREL_WAVEREC", "sim", 1);
    // The variable is set only around this call, so the choice must be made here, and tests that
    // run later in the same process do not inherit it.
    auto rec = platform::defaultWaveRecorder(&clock);
    ::unsetenv("OSTREL_WAVEREC");
    ASSERT_EQ(rec->open(), WaveRecError::Ok);
    ASSERT_EQ(rec->record(), WaveRecError::Ok);
    clock.advance(2s);
    EXPECT_EQ(rec->positionMs(), 2000u) << "the simulated device runs on the clock handed in";
}
