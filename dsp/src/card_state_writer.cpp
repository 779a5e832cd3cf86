#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "card_state_layout.h"
#include "dsp/card_state_block.h"
#include "platform/safe_file.h"

namespace dsp {
namespace {

using namespace detail;

// Differs between two openings of the block even by the same process within one nanosecond
// tick's worth of chance; never 0, which readers use for "no block".
std::uint64_t newGeneration()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t g =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
    g ^= static_cast<std::uint64_t>(::getpid()) << 40;
    return g == 0 ? 1 : g;
}

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

} // namespace

std::unique_ptr<CardStateWriter> CardStateWriter::create(const std::filesystem::path& file,
                                                         const CardState& initial, std::error_code& error)
{
    std::unique_ptr<CardStateWriter> writer(new CardStateWriter);
    writer->file_ = file;
    writer->generation_ = newGeneration();

    // The whole first image is written through the safe replacement, so a reader finds either the
    // previous block or a complete new one, never a short file.
    alignas(8) std::array<std::byte, kBlockSize> image{};
    auto* h = reinterpret_cast<BlockHeader*>(image.data());
    h->magic = kBlockMagic;
    h->version = kCardStateBlockVersion;
    h->payloadSize = sizeof(CardState);
    h->writerPid = static_cast<std::uint32_t>(::getpid());
    h->generation = writer->generation_;
    h->open.store(1, std::memory_order_relaxed);
    h->sequence.store(0, std::memory_order_relaxed);
    std::memcpy(image.data() + kPayloadOffset, &initial, sizeof(CardState));

    struct stat written {};
    error = platform::replaceFileStreaming(file, platform::kPrivateFileMode, [&](int fd) {
        if (::fstat(fd, &written) != 0)
            return lastError();
        return platform::writeAll(fd, image);
    });
    if (error)
        return nullptr;

    int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = lastError();
        return nullptr;
    }
    struct stat opened {};
    bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == written.st_dev &&
                opened.st_ino == written.st_ino && S_ISREG(opened.st_mode) &&
                opened.st_size == static_cast<off_t>(kBlockSize);
    void* map = same ? ::mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (!same)
        error = std::make_error_code(std::errc::device_or_resource_busy); // replaced under our feet
    else if (map == MAP_FAILED)
        error = lastError();
    ::close(fd);
    if (map == MAP_FAILED)
        return nullptr;
    writer->map_ = map;
    writer->device_ = opened.st_dev;
    writer->inode_ = opened.st_ino;
    error.clear();
    return writer;
}

CardStateWriter::~CardStateWriter()
{
    if (!map_)
        return; // create() failed before the block existed
    header(map_)->open.store(0, std::memory_order_release);
    struct stat now {};
    if (::lstat(file_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_)
        ::unlink(file_.c_str());
    ::munmap(map_, kBlockSize);
}

void CardStateWriter::publish(const CardState& state)
{
    std::uint32_t words[kPayloadWords];
    std::memcpy(words, &state, sizeof(CardState));
    BlockHeader* h = header(map_);
    std::atomic<std::uint32_t>* out = payload(map_);
    const std::uint32_t sequence = h->sequence.load(std::memory_order_relaxed);
    h->sequence.store(sequence + 1, std::memory_order_relaxed); // odd: a write is in progress
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < kPayloadWords; ++i)
        out[i].store(words[i], std::memory_order_relaxed);
    h->sequence.store(sequence + 2, std::memory_order_release);
}

} // namespace dsp
