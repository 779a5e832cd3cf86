#pragma once
// CWavePlayer: plays a mono 16-bit wave file through one speaker of a multi-channel output.
//
// Each mono sample is copied into one slot of an otherwise silent 16-bit frame of 2, 4 or 6
// channels, and the frames go to the wave output in six buffers of 250 ms each that rotate:
// a buffer that has played is refilled from the file and queued again, on the wave output's
// thread, until the sound is exhausted. When the buffer holding the end of the sound has
// played, the notify target is told (WM_TESTSOUND_DONE).
//
// The owner calls every operation from one thread (the page's UI thread). The completion path
// runs on the wave output's thread: it reads the file and refills buffers there, and reaches the
// owner only through the notify target, which must post and return.
//
// Departures from a literal port, each closing a way to hang or to read outside the sound:
// - the "fmt " chunk is read into the 40-byte format area up to 40 bytes; a longer chunk's
//   remaining bytes are skipped (they carry nothing the player uses);
// - a sampling rate outside 4 Hz .. 384 kHz is refused at open (no frame per buffer, or
//   buffers too large to allocate sensibly);
// - a mask without any bit is refused by play (there is no slot to fill);
// - the slot is the lowest bit's place among the output's speakers: for six channels (and two)
//   that is the bit's number, for four channels the rear pair (0x10, 0x20) fills slots 2 and 3
//   of the 4-slot frame instead of writing past it;
// - fewer than two bytes left in the "data" chunk (an odd size), or a read that delivers fewer
//   than two, end the sound: half a sample is not played and the count cannot wrap around;
// - a buffer handed back by stop was not played, so it never reports the end of the sound.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/riff.h"
#include "platform/waveout.h"

// Posted to the notify window when the end of the sound has played; wParam = the player.
inline constexpr std::uint32_t WM_TESTSOUND_DONE = 0x0400 + 20;

// Results of CWavePlayer::Play; any other value is the wave output's own error code.
inline constexpr std::uint32_t kWavePlayOk = 0;
inline constexpr std::uint32_t kWavePlayNoFile = 5;
inline constexpr std::uint32_t kWavePlayNoMemory = 7;
inline constexpr std::uint32_t kWavePlayBadChannels = 11;

class CWavePlayer {
public:
    static constexpr int kBufferCount = 6;
    static constexpr std::uint32_t kBufferMilliseconds = 250;

    // The notify window: called on the wave output's thread with the player when the end of the
    // sound has played. It must only post (for example a queued call to the UI thread).
    using NotifyWindow = std::function<void(CWavePlayer* player)>;

    enum PlayState { kStopped = 0, kPlaying = 1, kPaused = 2 };

    // `searchDirs`: where a file name without a directory is looked for, in order; empty means
    // the name is opened as it is (relative to the current directory).
    explicit CWavePlayer(platform::WaveOutService& output,
                         std::vector<std::filesystem::path> searchDirs = {});
    // The same, the folders asked of `findSearchDirs` when the first file is opened: finding them
    // reads the install layout, which an owner that may never play should not pay for.
    CWavePlayer(platform::WaveOutService& output,
                std::function<std::vector<std::filesystem::path>()> findSearchDirs);
    ~CWavePlayer();
    CWavePlayer(const CWavePlayer&) = delete;
    CWavePlayer& operator=(const CWavePlayer&) = delete;

    // Opens a mono 16-bit wave file (flags 0 = read); a file already open is stopped and
    // closed first. False, with no file open, when the file cannot be used.
    bool Open(NotifyWindow notify, const std::string& name, std::uint32_t flags = 0);
    // Starts the sound in the slot of the lowest bit of `mask`, in frames of `channels`
    // channels; on a paused player, resumes it. A result code (above).
    std::uint32_t Play(std::uint32_t mask, int channels);
    void Pause();
    // Ends playback at once; every buffer comes back and is freed, the device is closed.
    void Stop();
    // Stops and closes the file.
    void Close();
    // True unless stopped: a paused player counts as playing.
    bool IsPlaying() const { return m_nPlayState.load() != kStopped; }

    // The file that Open found for a name (for diagnostics and tests).
    const std::filesystem::path& OpenedPath() const { return m_openedPath; }

private:
    void FillAndQueue(int index);
    void OnWaveOut(platform::WaveOutMessage message, platform::WaveHeader* header);
    void FreeBuffers();
    std::filesystem::path Resolve(const std::string& name);

    NotifyWindow m_notify;
    int m_nLastBuffer = 0;
    std::uint32_t m_dwRemaining = 0;
    int m_bEndOfData = 0;
    std::atomic<int> m_nPlayState{kStopped}; // read by the completion path while stop writes it
    std::array<platform::WaveHeader, kBufferCount> m_headers;
    std::uint32_t m_dwBufferSize = 0;
    int m_nChannels = 0;
    std::uint32_t m_dwChannelMask = 0;
    std::unique_ptr<platform::WaveOut> m_pDevice;
    std::array<std::byte, platform::WaveFormatExtensible::kBytes> m_sourceFormat{};
    platform::WaveFormatExtensible m_outputFormat;
    platform::riff::ChunkInfo m_ckData;
    platform::riff::ChunkInfo m_ckFmt;
    platform::riff::ChunkInfo m_ckRiff;
    std::unique_ptr<platform::riff::File> m_pFile;

    platform::WaveOutService& m_output;
    std::vector<std::filesystem::path> m_searchDirs;
    std::function<std::vector<std::filesystem::path>()> m_findSearchDirs; // empty once asked
    std::filesystem::path m_openedPath;
};
