#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "card_state_layout.h"
#include "dsp/card_state_block.h"

namespace dsp {
namespace {

using namespace detail;

// A write stores 49 words; a reader that meets one in progress this many times in a row has met
// a writer that is being descheduled mid-write, and keeps its last state instead of spinning.
constexpr int kReadAttempts = 64;

bool writerAlive(const BlockHeader* h)
{
    // Only "no such process" proves the writer gone; EPERM means it runs as someone else.
    return ::kill(static_cast<pid_t>(h->writerPid), 0) == 0 || errno != ESRCH;
}

bool validHeader(const BlockHeader* h)
{
    return h->magic == kBlockMagic && h->version == kCardStateBlockVersion &&
           h->payloadSize == sizeof(CardState) && h->generation != 0 && h->writerPid != 0;
}

} // namespace

CardStateReader::CardStateReader(std::filesystem::path file) : file_(std::move(file)) {}

CardStateReader::~CardStateReader()
{
    unmap();
}

void CardStateReader::unmap()
{
    if (map_)
        ::munmap(const_cast<void*>(map_), kBlockSize);
    map_ = nullptr;
    device_ = 0;
    inode_ = 0;
    stale_ = false;
}

void CardStateReader::refresh()
{
    struct stat now {};
    const bool present = ::stat(file_.c_str(), &now) == 0;
    if (map_) {
        const bool sameFile = present && now.st_dev == device_ && now.st_ino == inode_;
        const BlockHeader* h = header(map_);
        if (sameFile) {
            // A writer that closed or died leaves its block until a new one replaces it: stay on
            // it, so that read() answers NoDriver without this mapping the same dead file again.
            if (!stale_ && !writerAlive(h))
                stale_ = true;
            return;
        }
        unmap();
    }
    if (!present)
        return;

    // Outside input: opened without blocking, must be a regular file of exactly the block's size.
    int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    void* map = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(kBlockSize))
        map = ::mmap(nullptr, kBlockSize, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return;
    map_ = map;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    stale_ = validHeader(header(map_)) && !writerAlive(header(map_));
}

ReadStatus CardStateReader::read(CardState& out) const
{
    if (!map_ || stale_)
        return ReadStatus::NoDriver;
    const BlockHeader* h = header(map_);
    if (!validHeader(h))
        return ReadStatus::NoDriver;
    const std::atomic<std::uint32_t>* in = payload(map_);
    std::uint32_t words[kPayloadWords];
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (h->open.load(std::memory_order_acquire) == 0)
            return ReadStatus::NoDriver;
        const std::uint32_t before = h->sequence.load(std::memory_order_acquire);
        if (before & 1u)
            continue;
        for (std::size_t i = 0; i < kPayloadWords; ++i)
            words[i] = in[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (h->sequence.load(std::memory_order_relaxed) == before) {
            std::memcpy(&out, words, sizeof(CardState));
            return ReadStatus::Ok;
        }
    }
    return ReadStatus::Busy;
}

std::uint64_t CardStateReader::generation() const
{
    return map_ && validHeader(header(map_)) ? header(map_)->generation : 0;
}

} // namespace dsp
