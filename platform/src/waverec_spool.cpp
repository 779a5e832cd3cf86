// Spooling a recording to disk and writing it out as a wave file.
#include "waverec_spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/safe_file.h"
#include "platform/system.h"

namespace platform::waverec {
namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// Scratch files are named like the temporaries of this (never written) file in the folder.
std::filesystem::path scratchTarget()
{
    return spoolFolder() / "recording";
}

void put(std::array<std::byte, 44>& out, std::size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + std::size_t(i)] = std::byte((value >> (8 * i)) & 0xFF);
}

void putTag(std::array<std::byte, 44>& out, std::size_t at, const char (&tag)[5])
{
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = std::byte(tag[i]);
}

} // namespace

std::filesystem::path spoolFolder()
{
    return systemRoot() / "recorder";
}

std::unique_ptr<Spool> Spool::create(std::error_code& error)
{
    std::string why;
    if (!ensureOwnFolder(spoolFolder(), why)) {
        error = std::make_error_code(std::errc::permission_denied);
        return nullptr;
    }
    // Spools lose their names at once, so a leftover is one that a crash caught in between.
    removeStaleTemporaries(scratchTarget());
    UniqueFd fd(openScratchFile(scratchTarget(), error));
    if (!fd)
        return nullptr;
    return std::unique_ptr<Spool>(new Spool(std::move(fd)));
}

std::error_code Spool::append(std::span<const std::byte> bytes)
{
    const std::uint64_t at = size();
    std::uint64_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done, off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const std::error_code error = n < 0 ? lastError() : std::make_error_code(std::errc::io_error);
            // Give back what the partial write took; the recording ends at the last whole append.
            (void)::ftruncate(fd_.get(), off_t(at));
            return error;
        }
        done += std::uint64_t(n);
    }
    size_.store(at + done, std::memory_order_release);
    return {};
}

std::size_t Spool::read(std::uint64_t offset, std::span<std::byte> into) const
{
    const std::uint64_t end = size();
    if (offset >= end)
        return 0;
    const std::size_t want = std::size_t(std::min<std::uint64_t>(into.size(), end - offset));
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd_.get(), into.data() + got, want - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

std::error_code Spool::copyInto(int to, std::uint64_t bytes) const
{
    // The kernel copies file to file without passing the data through this process (and may
    // share the blocks outright); where it cannot, a bounded buffer does the same.
    loff_t from = 0;
    while (std::uint64_t(from) < bytes) {
        const ssize_t n =
            ::copy_file_range(fd_.get(), &from, to, nullptr, std::size_t(bytes - std::uint64_t(from)), 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return lastError();
        break; // not supported here (or nothing more came): finish with plain reads and writes
    }
    std::vector<std::byte> buffer(std::min<std::uint64_t>(kCopyChunk, bytes));
    std::uint64_t offset = std::uint64_t(from);
    while (offset < bytes) {
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(buffer.size(), bytes - offset));
        const std::size_t got = read(offset, std::span(buffer).first(chunk));
        if (got == 0)
            return std::make_error_code(std::errc::io_error);
        if (const std::error_code error = writeAll(to, std::span(buffer).first(got)))
            return error;
        offset += got;
    }
    return {};
}

std::error_code Spool::saveAs(const std::filesystem::path& file, const WaveRecFormat& format) const
{
    const std::uint64_t bytes = size();
    return replaceFileStreaming(file, kSharedFileMode, [&](int fd) -> std::error_code {
        const auto header = waveFileHeader(format, bytes);
        if (const std::error_code error = writeAll(fd, header))
            return error;
        if (const std::error_code error = copyInto(fd, bytes))
            return error;
        const std::byte pad[1]{};
        return bytes % 2 ? writeAll(fd, pad) : std::error_code();
    });
}

std::array<std::byte, 44> waveFileHeader(const WaveRecFormat& format, std::uint64_t dataBytes)
{
    const auto data = std::uint32_t(std::min<std::uint64_t>(dataBytes, kMaxRecordingBytes));
    std::array<std::byte, 44> out{};
    putTag(out, 0, "RIFF");
    put(out, 4, 36 + data + (data % 2), 4);
    putTag(out, 8, "WAVE");
    putTag(out, 12, "fmt ");
    put(out, 16, 16, 4);
    put(out, 20, 1, 2); // PCM
    put(out, 22, format.channels, 2);
    put(out, 24, format.samplesPerSec, 4);
    put(out, 28, format.avgBytesPerSec, 4);
    put(out, 32, format.blockAlign, 2);
    put(out, 34, format.bitsPerSample, 2);
    putTag(out, 36, "data");
    put(out, 40, data, 4);
    return out;
}

} // namespace platform::waverec
