#pragma once
// The debugger-output sink: where trace lines go that only an engineer watching the process
// should see. Lines are passed through exactly as given (callers include their own "\n").
//
// By default the output is silent. OSTREL_DEBUG_OUTPUT=stderr sends it to standard error;
// any other non-empty value is a file path that lines are appended to (created with mode 0600;
// a symbolic link at that name is refused, nothing is written then). Tests install a
// CaptureSink to read what was written. Writing never blocks for long and never fails visibly.
// Thread-safe: the completion path of the wave output may write from its own thread.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform::debug {

class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(std::string_view text) = 0;
};

// Writes `text` to the current sink.
void output(std::string_view text);

// Replaces the current sink for as long as the returned guard lives; the previous one comes back
// when it is destroyed. Used by CaptureSink and by programs that want their own destination.
class ScopedSink {
public:
    explicit ScopedSink(Sink& sink);
    ~ScopedSink();
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;

private:
    Sink* previous_;
};

// Collects everything written while it is installed.
class CaptureSink final : public Sink {
public:
    CaptureSink() : guard_(*this) {}
    void write(std::string_view text) override;
    std::string text() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::string text_;
    ScopedSink guard_;
};

} // namespace platform::debug
