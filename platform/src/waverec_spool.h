#pragma once
// Where a recording's sound lives while it is open: a nameless scratch file under the system
// root, appended to by the one thread that records and read by playback and save.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>

#include "platform/unique_fd.h"
#include "platform/waverec.h"

namespace platform::waverec {

class Spool {
public:
    // A new, empty spool in systemRoot()/"recorder" (made private to this user when missing).
    // Scratch files that a crash left behind in that folder are removed first. Null, with
    // `error` set, when the folder cannot be trusted or the file cannot be made.
    static std::unique_ptr<Spool> create(std::error_code& error);

    // Bytes of sound held. Safe from any thread.
    std::uint64_t size() const { return size_.load(std::memory_order_acquire); }

    // Adds whole frames at the end. Only one thread appends at a time. On failure (disk full)
    // nothing of `bytes` counts and the spool keeps what it had.
    std::error_code append(std::span<const std::byte> bytes);

    // Reads from `offset`, at most up to size(); returns the bytes delivered (0 at the end or
    // on an error). Safe while another thread appends.
    std::size_t read(std::uint64_t offset, std::span<std::byte> into) const;

    // Writes the sound as a wave file of `format` through the atomic replacement.
    std::error_code saveAs(const std::filesystem::path& file, const WaveRecFormat& format) const;

private:
    explicit Spool(UniqueFd fd) : fd_(std::move(fd)) {}
    std::error_code copyInto(int to, std::uint64_t bytes) const;

    UniqueFd fd_;
    std::atomic<std::uint64_t> size_{0};
};

// The 44 bytes in front of `dataBytes` of sound: "RIFF" size "WAVE", the 16-byte PCM "fmt "
// chunk and the "data" chunk header. The RIFF size counts the pad byte an odd data size needs.
std::array<std::byte, 44> waveFileHeader(const WaveRecFormat& format, std::uint64_t dataBytes);

// The folder of the spools: systemRoot()/"recorder".
std::filesystem::path spoolFolder();

} // namespace platform::waverec
