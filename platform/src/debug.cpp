#include "platform/debug.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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
        if (std::FILE* file = std::fopen(target, "a")) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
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
