// The RIFF reader's bytes from a regular file, through a buffered standard stream so that many
// small reads stay cheap.
#include <sys/stat.h>

#include <cstdio>
#include <limits>

#include "platform/outside_file.h"
#include "riff_source.h"

namespace platform::riff {
namespace {

class FileSource final : public Source {
public:
    FileSource(std::FILE* stream, std::uint64_t size) : stream_(stream), size_(size) {}
    ~FileSource() override { std::fclose(stream_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // The position is kept here as well: the reader asks for it and seeks to where it already is
    // often, and the stream would answer each with a system call (a probe of a playlist's many
    // files adds those up).
    bool seekTo(std::uint64_t offset) override
    {
        if (offset == position_)
            return true;
        // off_t is signed: a larger offset could not be represented.
        if (offset > std::uint64_t(std::numeric_limits<off_t>::max()) ||
            ::fseeko(stream_, off_t(offset), SEEK_SET) != 0)
            return false;
        position_ = offset;
        return true;
    }

    std::uint64_t position() const override { return position_; }

    std::size_t read(std::span<std::byte> into) override
    {
        const std::size_t got = std::fread(into.data(), 1, into.size(), stream_);
        if (got < into.size())
            std::clearerr(stream_); // a later seek back must be able to read again
        position_ += got;
        return got;
    }

    std::uint64_t size() const override { return size_; }

private:
    std::FILE* stream_;
    std::uint64_t size_;
    std::uint64_t position_ = 0; // a new stream starts at the file's start
};

} // namespace

std::unique_ptr<Source> openFileSource(const std::filesystem::path& path)
{
    // Wave files are named from outside (a playlist, the user): nothing but a regular file is
    // opened, and a FIFO at the name must not block the open.
    std::error_code error;
    UniqueFd fd = openRegularFile(path, error);
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd.get(), "rb");
    if (!stream)
        return nullptr;
    fd.release();
    return std::make_unique<FileSource>(stream, std::uint64_t(info.st_size));
}

} // namespace platform::riff
