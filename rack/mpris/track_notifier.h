#pragma once
// A desktop notification (org.freedesktop.Notifications on the session bus) each time another
// entry starts playing, naming it as the title strip does. Off unless the settings file says
// [Options] Notify=1. Each notification replaces the player's previous one, so a quick run
// through the list leaves one on screen. Calls never wait for the notification service: one
// that is missing or slow costs the player nothing.

#include <QString>
#include <memory>

namespace tumbel {

class CVorlaneView;

class TrackNotifier {
public:
    ~TrackNotifier();
    TrackNotifier(const TrackNotifier&) = delete;
    TrackNotifier& operator=(const TrackNotifier&) = delete;

    // Watches the panel's playback when the settings switch it on and a session bus is
    // reachable; null otherwise.
    static std::unique_ptr<TrackNotifier> start(CVorlaneView& view);

    struct Impl;

private:
    explicit TrackNotifier(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace tumbel
