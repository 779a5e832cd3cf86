#pragma once
// A one-shot wait on the UI thread: the tool keeps its finished progress bar up for a second
// before it ends. Tests pass a virtual clock instead of the real timer.

#include <QObject>
#include <chrono>
#include <functional>

namespace korrin {

class Delay {
public:
    virtual ~Delay() = default;
    // Returns at once; calls `done` once on the UI thread after `wait`, unless `context` has
    // been destroyed by then.
    virtual void after(std::chrono::milliseconds wait, QObject* context, std::function<void()> done) = 0;
};

// The real clock, through the event loop's timers.
class TimerDelay final : public Delay {
public:
    void after(std::chrono::milliseconds wait, QObject* context, std::function<void()> done) override;
};

} // namespace korrin
