#pragma once
// The card state block: the driver's effect state in shared memory, so that audio threads follow
// every change without a request and without ever making the driver wait.
//
// The block is one page-sized regular file, kCardStateFileName in the driver's runtime directory.
// One writer (the driver) maps it read-write; any number of readers map it read-only. It holds a
// header (magic, layout version, payload size, the writer's pid and a generation number picked
// when the writer opened the block, an "open" word the writer clears when it closes) and the
// CardState payload guarded by a sequence counter (a seqlock): the writer makes the counter odd,
// stores the payload, makes it even again; a reader copies the payload between two loads of the
// counter and keeps the copy only when both loads saw the same even value.
//
// Who waits for whom: nobody. The writer never waits for readers; a reader that keeps meeting a
// write in progress gives up after a bounded number of attempts (ReadStatus::Busy) and the caller
// keeps the state it had. Payload words are copied with relaxed atomic loads and stores between
// acquire/release fences, so a torn copy can happen only in a discarded attempt.
//
// Going away and coming back: the writer replaces the file when it opens (a new inode and a new
// generation), clears the "open" word and removes the file when it closes. A reader that sees the
// "open" word clear reports NoDriver at once; refresh() also notices a removed or replaced file
// and a writer process that died without closing, and maps the new block when one appears.
//
// Failure: nothing throws. The writer reports an error_code when the block cannot be created; a
// reader reports NoDriver for a missing, foreign, short or stale block and never crashes on one.
//
// Layout (little-endian, 64-byte header, payload at offset 64; all words naturally aligned):
//   0 u32 magic "NBXS"   4 u32 version   8 u32 payload size   12 u32 writer pid
//  16 u64 generation    24 u32 open (1 while the writer holds the block)
//  28 u32 sequence      32..63 reserved (zero)      64.. payload, sizeof(CardState) bytes

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

#include "dsp/card_state.h"

namespace dsp {

inline constexpr const char* kCardStateFileName = "card-state";
inline constexpr std::uint32_t kCardStateBlockVersion = 1;

// The block's path in a runtime directory.
inline std::filesystem::path cardStatePath(const std::filesystem::path& runtimeDir)
{
    return runtimeDir / kCardStateFileName;
}

// The driver's side. create() and the destructor touch the file system; publish() only stores
// into the mapping: no system call, no lock, no allocation, never blocks. One thread publishes.
class CardStateWriter {
public:
    // Creates the block at `file` (replacing any earlier block atomically, mode 0600), maps it
    // and publishes `initial`. Returns nullptr with `error` set when the folder is missing or the
    // file cannot be created, sized or mapped.
    static std::unique_ptr<CardStateWriter> create(const std::filesystem::path& file,
                                                   const CardState& initial, std::error_code& error);

    // Marks the block closed, removes the file (unless another writer has replaced it since) and
    // unmaps it. Readers report NoDriver from then on.
    ~CardStateWriter();

    CardStateWriter(const CardStateWriter&) = delete;
    CardStateWriter& operator=(const CardStateWriter&) = delete;

    // Stores `state` so that readers see it whole on their next read.
    void publish(const CardState& state);

    std::uint64_t generation() const { return generation_; }
    const std::filesystem::path& file() const { return file_; }

private:
    CardStateWriter() = default;
    std::filesystem::path file_;
    void* map_ = nullptr;
    std::uint64_t generation_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

enum class ReadStatus {
    Ok,       // `out` holds the driver's current state
    NoDriver, // no block, a closed or stale one: pass sound through unchanged
    Busy,     // the writer was mid-write on every attempt: `out` is untouched, keep the last state
};

// The audio side. read() is for the audio thread: it makes no system call, takes no lock,
// allocates nothing and runs in bounded time. refresh() makes the system calls (stat, open,
// mmap, munmap, kill(pid, 0)); call it off the audio thread or rate-limited on it (the
// RefreshTimer below: at most once per kRefreshInterval of audio), never concurrently with
// read(): both belong to the one thread that owns the reader.
class CardStateReader {
public:
    explicit CardStateReader(std::filesystem::path file);
    ~CardStateReader();
    CardStateReader(const CardStateReader&) = delete;
    CardStateReader& operator=(const CardStateReader&) = delete;

    // Maps the block when it is not mapped yet; drops a mapping whose file was removed or
    // replaced or whose writer process is gone, and maps the current block instead. Cheap when
    // nothing changed: one stat and one kill(pid, 0). The constructor does not call it.
    void refresh();

    ReadStatus read(CardState& out) const;

    // The generation of the mapped block (0 when none): a new value means a new driver instance.
    std::uint64_t generation() const;

private:
    void unmap();
    std::filesystem::path file_;
    const void* map_ = nullptr;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool stale_ = false; // mapped, but its writer process is gone
};

// How often a reader refreshes when it does so from the audio thread.
inline constexpr double kRefreshIntervalSeconds = 0.5;

// Counts audio frames and says when the next refresh is due, so the audio thread makes the
// refresh's system calls at most twice a second and a driver that comes back is picked up
// within about half a second. Pure arithmetic: safe on the audio thread.
class RefreshTimer {
public:
    explicit RefreshTimer(unsigned sampleRate)
        : interval_(static_cast<std::uint64_t>(sampleRate * kRefreshIntervalSeconds))
    {
    }
    // Adds `frames` of audio; true when a refresh is due (the first call is always due).
    bool advance(std::uint64_t frames)
    {
        elapsed_ += frames;
        if (first_ || elapsed_ >= interval_) {
            first_ = false;
            elapsed_ = 0;
            return true;
        }
        return false;
    }

private:
    std::uint64_t interval_;
    std::uint64_t elapsed_ = 0;
    bool first_ = true;
};

} // namespace dsp
