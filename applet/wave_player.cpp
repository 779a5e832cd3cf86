/*
 * Spreads the mono samples of a RIFF wave file over multi-channel frames, one slot carrying the
 * sound. Open finds and checks the file. Play then allocates the buffers, opens the device and
 * queues the first buffers; from there a Done message leads OnWaveOut to refill the buffer it
 * names through FillAndQueue. The file position, the remaining byte count and the end-of-data
 * marks therefore pass from the owner's thread to the output's thread, and the atomic play state
 * ends the refilling. Stop releases device and buffers but keeps the file, so a later Play starts
 * again from the first sample.
 */
#include "wave_player.h"

#include <bit>
#include <cstring>
#include <new>
#include <thread>

using platform::WaveFormatExtensible;
using platform::WaveHeader;
using platform::riff::ChunkInfo;
using platform::riff::Find;
using platform::riff::fourcc;

namespace {

constexpr std::uint32_t kMinRate = 4; // below this a 250 ms buffer holds no frame
constexpr std::uint32_t kMaxRate = 384000;

// The channel bits each channel count may use, and the speakers its frames feed.
std::uint32_t speakersOf(int channels)
{
    // Each mask has as many bits as the frame has channels: 0x33 is bits 0, 1, 4 and 5 for four.
    // Any other count gives 0, which Play refuses.
    switch (channels) {
    case 2:
        return 0x03;
    case 4:
        return 0x33;
    case 6:
        return 0x3F;
    default:
        return 0;
    }
}

// The code goes into both fields, so one helper serves the search by form type and the searches by
// chunk id.
ChunkInfo named(platform::riff::FourCC id)
{
    ChunkInfo c;
    c.id = id;
    c.formType = id;
    return c;
}

} // namespace

CWavePlayer::CWavePlayer(platform::WaveOutService& output, std::vector<std::filesystem::path> searchDirs)
    : m_output(output), m_searchDirs(std::move(searchDirs))
{
}

CWavePlayer::CWavePlayer(platform::WaveOutService& output,
                         std::function<std::vector<std::filesystem::path>()> findSearchDirs)
    : m_output(output), m_findSearchDirs(std::move(findSearchDirs))
{
}

CWavePlayer::~CWavePlayer()
{
    // The device's callback holds this object's address, so playback must end before the members
    // are destroyed.
    Close();
}

std::filesystem::path CWavePlayer::Resolve(const std::string& name)
{
    // Asked once and then cleared; later opens reuse the stored list.
    if (m_findSearchDirs) {
        m_searchDirs = m_findSearchDirs();
        m_findSearchDirs = nullptr;
    }
    const std::filesystem::path asGiven(name);
    if (m_searchDirs.empty() || asGiven.has_parent_path() || asGiven.is_absolute())
        return asGiven;
    for (const auto& dir : m_searchDirs) {
        std::error_code error;
        // The error_code form makes an unreadable directory count as a miss instead of throwing.
        if (std::filesystem::is_regular_file(dir / asGiven, error))
            return dir / asGiven;
    }
    // Not found anywhere: the bare name would be looked up in the current directory, so the path
    // in the first directory is returned instead.
    return m_searchDirs.front() / asGiven;
}

bool CWavePlayer::Open(NotifyWindow notify, const std::string& name, std::uint32_t flags)
{
    // Done before the flags are checked, so a refused open also leaves the player without a file.
    if (m_pFile)
        Close();
    if (flags != 0)
        return false; // only reading is supported
    m_openedPath = Resolve(name);
    m_pFile = platform::riff::File::open(m_openedPath);
    if (!m_pFile)
        return false;

    // The first failing step ends the chain. Leaving "fmt " lets the search for "data" continue
    // behind it, and the final seek returns to the format bytes, which are read next.
    bool ok = m_pFile->descend(m_ckRiff, named(fourcc("WAVE")), Find::Riff) &&
              m_pFile->descend(m_ckFmt, named(fourcc("fmt ")), Find::Chunk, &m_ckRiff) &&
              m_pFile->ascend(m_ckFmt) &&
              m_pFile->descend(m_ckData, named(fourcc("data")), Find::Chunk, &m_ckRiff) &&
              m_pFile->ascend(m_ckData) && m_pFile->seek(std::int64_t(m_ckFmt.dataOffset));
    if (ok) {
        // The chunk goes into the fixed format area: what fits is read, the rest is left alone.
        m_sourceFormat.fill(std::byte{0});
        // A 16-byte format chunk fills only the start of the area; the fields behind it stay zero.
        const std::size_t wanted = std::min<std::size_t>(m_ckFmt.size, m_sourceFormat.size());
        ok = m_pFile->read(std::span(m_sourceFormat).first(wanted)) == wanted;
    }
    if (ok) {
        const auto source = WaveFormatExtensible::fromBytes(m_sourceFormat);
        ok = source.channels == 1 && source.bitsPerSample == 16 && source.samplesPerSec >= kMinRate &&
             source.samplesPerSec <= kMaxRate;
    }
    if (!ok) {
        m_pFile.reset();
        return false;
    }
    m_dwRemaining = m_ckData.size;
    m_pDevice.reset();
    m_notify = std::move(notify);
    m_nPlayState = kStopped;
    return true;
}

std::uint32_t CWavePlayer::Play(std::uint32_t mask, int channels)
{
    if (!m_pFile)
        return kWavePlayNoFile;
    // A device exists only between a successful Play and Stop, so this is a resume, and mask and
    // channels are ignored.
    if (m_pDevice) {
        m_pDevice->restart();
        m_nPlayState = kPlaying;
        return kWavePlayOk;
    }
    const std::uint32_t allowed = speakersOf(channels);
    if (allowed == 0 || mask == 0 || (mask & ~allowed) != 0)
        return kWavePlayBadChannels;

    m_dwChannelMask = mask;
    m_nChannels = channels;
    const auto source = WaveFormatExtensible::fromBytes(m_sourceFormat);
    // At 44100 Hz this is 11025 frames; at the 4 Hz minimum it is exactly one.
    const std::uint32_t framesPerBuffer = source.samplesPerSec * kBufferMilliseconds / 1000;
    m_dwBufferSize = std::uint32_t(channels) * 2 * framesPerBuffer;

    for (int i = 0; i < kBufferCount; ++i) {
        auto* memory = new (std::nothrow) std::byte[m_dwBufferSize]();
        if (!memory) {
            FreeBuffers();
            return kWavePlayNoMemory;
        }
        WaveHeader& h = m_headers[std::size_t(i)];
        h.data = memory;
        h.bufferLength = 0;
        h.bytesRecorded = 0;
        h.user = reinterpret_cast<std::uintptr_t>(this);
        // Marks the buffer as not queued, so Stop does not wait for one that a short sound never
        // used.
        h.flags = platform::kWaveHeaderDone;
        h.loops = 0;
        h.next = nullptr;
        h.reserved = 0;
    }

    WaveFormatExtensible& out = m_outputFormat;
    out.formatTag = platform::kWaveFormatExtensible;
    out.channels = std::uint16_t(channels);
    out.samplesPerSec = source.samplesPerSec;
    out.bitsPerSample = 16;
    out.blockAlign = std::uint16_t(channels * 2);
    out.avgBytesPerSec = source.samplesPerSec * out.blockAlign;
    // Bytes after the basic format: 2 for the valid bits, 4 for the channel mask, 16 for the
    // subformat.
    out.extraSize = 22;
    out.validBitsPerSample = 16;
    // All speakers of the frame, not just the chosen one; FillAndQueue counts slots against this.
    out.channelMask = allowed;
    out.subFormat = platform::kSubtypePcm;

    m_dwRemaining = m_ckData.size;
    auto opened = m_output.open(
        out, [this](platform::WaveOutMessage message, WaveHeader* header) { OnWaveOut(message, header); });
    if (opened.error != platform::WaveOutError::Ok) {
        FreeBuffers();
        return std::uint32_t(opened.error);
    }
    m_pDevice = std::move(opened.device);

    // Queue the first buffers while the device holds still, so that they play back to back.
    m_pDevice->pause();
    m_nPlayState = kPaused;
    m_pFile->seek(std::int64_t(m_ckData.dataOffset));
    m_bEndOfData = 0;
    m_nLastBuffer = 0;
    for (int i = 0; i < kBufferCount && m_bEndOfData == 0; ++i)
        FillAndQueue(i);
    m_pDevice->restart();
    m_nPlayState = kPlaying;
    return kWavePlayOk;
}

// Runs on the owner's thread for the first buffers and on the wave output's thread afterwards.
void CWavePlayer::FillAndQueue(int index)
{
    WaveHeader& h = m_headers[std::size_t(index)];
    // Silences the other slots and wipes the samples of the previous round.
    std::memset(h.data, 0, m_dwBufferSize);
    // The frame holds the speakers of the output's channel mask in bit order, so the slot is
    // the number of speaker bits below the lowest bit of the mask: for six channels that is
    // the bit's own number, for four (front and rear pairs) the rear pair is slots 2 and 3.
    const std::uint32_t lowest = m_dwChannelMask & (~m_dwChannelMask + 1);
    // With four channels and mask 0x20, 0x33 & 0x1F is 0x13, which has three bits: slot 3.
    const unsigned slot = unsigned(std::popcount(m_outputFormat.channelMask & (lowest - 1)));
    const std::uint32_t frameBytes = std::uint32_t(m_nChannels) * 2;

    std::byte* at = h.data + slot * 2;
    std::uint32_t written = 0;
    while (written < m_dwBufferSize) {
        std::array<std::byte, 2> sample{};
        // A one-second sound at 44100 Hz fills four buffers exactly, so the end is noticed only in
        // the fifth, which is queued with length 0 and becomes the last.
        if (m_dwRemaining < sample.size() || m_pFile->read(sample) != sample.size()) {
            m_bEndOfData = 1;
            m_nLastBuffer = index;
            break;
        }
        // Counts bytes of the file, while written counts bytes of output frames.
        m_dwRemaining -= 2;
        std::memcpy(at, sample.data(), sample.size());
        at += frameBytes;
        written += frameBytes;
    }
    h.bufferLength = written;
    m_pDevice->prepare(h);
    m_pDevice->write(h);
}

void CWavePlayer::OnWaveOut(platform::WaveOutMessage message, WaveHeader* header)
{
    if (message != platform::WaveOutMessage::Done || !header)
        return;
    const auto index = header - m_headers.data();
    if (index < 0 || index >= kBufferCount)
        return;
    if (m_bEndOfData == 0) {
        if (m_nPlayState.load() != kStopped)
            FillAndQueue(int(index));
    } else if (int(index) == m_nLastBuffer && m_nPlayState.load() != kStopped) {
        // The state stays as it is, so IsPlaying remains true until the owner calls Stop or Close.
        if (m_notify)
            m_notify(this);
    }
}

void CWavePlayer::Pause()
{
    // Without a device the state must stay stopped, or IsPlaying would report a sound that does
    // not exist.
    if (m_pDevice) {
        m_pDevice->pause();
        m_nPlayState = kPaused;
    }
}

void CWavePlayer::Stop()
{
    if (!m_pDevice || m_nPlayState.load() == kStopped)
        return;
    // Nothing that comes back from now on is refilled.
    m_nPlayState = kStopped;
    m_pDevice->reset();
    for (WaveHeader& h : m_headers) {
        if (!h.data)
            continue;
        // The output may still be using the memory until it hands the buffer back, so freeing has
        // to wait.
        while ((h.flags.load() & platform::kWaveHeaderInQueue) &&
               !(h.flags.load() & platform::kWaveHeaderDone))
            std::this_thread::yield();
        m_pDevice->unprepare(h);
    }
    FreeBuffers();
    m_pDevice->close();
    m_pDevice.reset();
}

void CWavePlayer::FreeBuffers()
{
    for (WaveHeader& h : m_headers) {
        delete[] h.data;
        // Null marks the buffer as gone: Stop skips it, and a second call deletes nothing.
        h.data = nullptr;
        h.flags &= platform::kWaveHeaderDone;
    }
}

void CWavePlayer::Close()
{
    // Comes first because the completion path reads from the file while the sound plays.
    Stop();
    if (m_pFile) {
        m_pFile.reset();
        m_pDevice.reset();
    }
}
