#pragma once
// The player on the desktop's media-control bus: publishes the panel as an MPRIS2 player
// (org.mpris.MediaPlayer2.tumbel at /org/mpris/MediaPlayer2) and announces its changes. The
// panel knows nothing of it; the program starts it after the panel and drops it before.

#include <QString>
#include <memory>

namespace tumbel {

class CVorlaneView;

class MprisService {
public:
    ~MprisService();
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // On the session bus; null (and nothing printed) when no bus is reachable.
    static std::unique_ptr<MprisService> publish(CVorlaneView& view);
    // On the bus at `address` (a private bus in checks); null when it cannot be reached.
    static std::unique_ptr<MprisService> publishAt(CVorlaneView& view, const QString& address);

    // The bus name it holds (another instance running gives a name of its own).
    QString busName() const;
    // Compares the panel with what was last announced and announces the differences; every
    // change the playback model tells of, and every remote call, ends with it.
    void refresh();

    struct Impl;

private:
    explicit MprisService(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace tumbel
