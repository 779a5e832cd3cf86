#include "platform/debug.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/safe_file.h"

namespace platform::debug {
namespace {

// The default destination is chosen from OSTREL_DEBUG_OUTPUT at each write, so a test or a
// user can switch it without restarting anything.
class EnvironmentSink final : public Sink {
public:
    void write(std::string_view text) override
    {
        const char* target = std::getenv("OSTREL_DEBUG_OUTPUT");
        if (!target || !*target)
            return;
        if (std::string_view(target) == "stderr") {
            std::fwrite(text.data(), 1, text.size(), stderr);
            return;
        }
        // A link at the name is refused: whoever set the variable meant a file, and a link
        // planted in a shared folder must not redirect the output onto another file.
        std::error_code error;
        const int fd = openForAppend(target, kPrivateFileMode, error);
        if (fd < 0)
            return;
        while (!text.empty()) {
            const ssize_t n = ::write(fd, text.data(), text.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(fd);
    }
};

std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

EnvironmentSink& environmentSink()
{
    static EnvironmentSink sink;
    return sink;
}

Sink*& currentSink()
{
    static Sink* sink = &environmentSink();
    return sink;
}

} // namespace

void output(std::string_view text)
{
    std::lock_guard lock(sinkMutex());
    currentSink()->write(text);
}

ScopedSink::ScopedSink(Sink& sink)
{
    std::lock_guard lock(sinkMutex());
    previous_ = currentSink();
    currentSink() = &sink;
}

ScopedSink::~ScopedSink()
{
    std::lock_guard lock(sinkMutex());
    currentSink() = previous_;
}

void CaptureSink::write(std::string_view text)
{
    std::lock_guard lock(mutex_);
    text_.append(text);
}

std::string CaptureSink::text() const
{
    std::lock_guard lock(mutex_);
    return text_;
}

void CaptureSink::clear()
{
    std::lock_guard lock(mutex_);
    text_.clear();
}

} // namespace platform::debug
