// Mixer devices of the drivers that publish devices in the runtime directory
// (platform/device_node.h). A published device has a mixer when its driver answers the mixer
// capabilities request on the device's socket; mixer device ids follow publication order.
// An open handle keeps one connection for its requests and, with a sink, a second one on which
// the driver pushes event frames (platform/mixer_protocol.h). When the driver goes away a handle
// follows it to the driver that publishes the same mixer (the same device node, same product name) next:
// a handle with a sink as soon as the publication watch wakes it, one without on its next request.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <utility>

#include "mixer_connection.h"
#include "platform/device_node.h"
#include "platform/mixer.h"
#include "platform/mixer_protocol.h"
#include "publication_watch.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
namespace mw = mixer_wire;

using mixer_link::askCaps;
using mixer_link::connectSocket;
using mixer_link::exchange;
using mixer_link::Fd;
using mixer_link::Opened;
using mixer_link::openOn;

struct FoundMixer {
    fs::path node; // the device's node file, which names the socket of each publication
    fs::path socket;
    MixerCaps caps;
};

class RuntimeDirHandle final : public MixerHandle {
public:
    RuntimeDirHandle(fs::path node, std::string productName, std::uint32_t deviceId, Opened opened,
                     MixerNotificationSink* sink)
        : node_(std::move(node)), productName_(std::move(productName)), requests_(std::move(opened.requests)),
          events_(std::move(opened.events)), id_(opened.id), deviceId_(deviceId), sink_(sink)
    {
    }

    ~RuntimeDirHandle() override { *alive_ = false; }

    std::uint32_t id() const override { return id_; }
    std::uint32_t deviceId() const override { return deviceId_; }

    MixerOutcome<MixerLine> lineByComponentType(std::uint32_t componentType) override
    {
        return line(mw::LineBy::ComponentType, componentType, 0);
    }
    MixerOutcome<MixerLine> lineByDestination(std::uint32_t destination) override
    {
        return line(mw::LineBy::Destination, destination, 0);
    }
    MixerOutcome<MixerLine> lineBySource(std::uint32_t destination, std::uint32_t source) override
    {
        return line(mw::LineBy::Source, destination, source);
    }
    MixerOutcome<MixerLine> lineById(std::uint32_t lineId) override
    {
        return line(mw::LineBy::LineId, lineId, 0);
    }

    MixerOutcome<MixerControl> controlByType(std::uint32_t lineId, std::uint32_t controlType) override
    {
        return decoded<MixerControl>(mw::Kind::ControlByType, {lineId, controlType}, mw::kMaxControlSize,
                                     mw::readControl);
    }

    MixerOutcome<std::vector<MixerControl>> lineControls(std::uint32_t lineId) override
    {
        return decodedList<MixerControl>(mw::Kind::LineControls, {lineId},
                                         4 + mw::kMaxControlsPerLine * mw::kMaxControlSize, mw::readControl);
    }

    MixerOutcome<std::vector<std::uint32_t>> values(std::uint32_t controlId, std::uint32_t channels,
                                                    std::uint32_t items) override
    {
        return decodedList<std::uint32_t>(mw::Kind::GetValues, {controlId, channels, items},
                                          4 + 4 * mw::kMaxValues, [](mw::Reader& r) { return r.u32(); });
    }

    MixerResult setValues(std::uint32_t controlId, std::uint32_t channels, std::uint32_t items,
                          std::span<const std::uint32_t> values) override
    {
        if (values.size() > mw::kMaxValues)
            return MixerResult::InvalidParam;
        mw::Writer w;
        for (std::uint32_t v : {controlId, channels, items, static_cast<std::uint32_t>(values.size())})
            w.u32(v);
        for (std::uint32_t v : values)
            w.u32(v);
        return request(mw::Kind::SetValues, w.bytes, 0).result;
    }

    MixerOutcome<std::vector<MixerListText>> listTexts(std::uint32_t controlId, std::uint32_t channels,
                                                       std::uint32_t items) override
    {
        return decodedList<MixerListText>(mw::Kind::ListTexts, {controlId, channels, items},
                                          4 + mw::kMaxValues * mw::kMaxTextSize, mw::readListText);
    }

    int notificationFd() const override { return sink_ ? events_.get() : -1; }

    std::size_t dispatchNotifications() override
    {
        if (!sink_ || !events_ || quietWriter_)
            return 0; // no sink, or silenced for good
        if (waiting_) {
            drainPublicationWatch(events_.get(), runtimeDir());
            if (reconnect())
                sink_->mixerDriverBack();
            return 0;
        }
        const bool ended = !receiveEvents();
        std::vector<MixerControlChange> changes;
        std::size_t whole = pending_.size() / mw::kEventSize * mw::kEventSize;
        for (std::size_t at = 0; at < whole; at += mw::kEventSize)
            if (auto change = mw::decodeEvent(std::span(pending_).subspan(at).first<mw::kEventSize>()))
                changes.push_back(*change);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
        // The sink may close this handle from inside its callback: stop delivering then.
        auto alive = alive_;
        std::size_t delivered = 0;
        for (const auto& change : changes) {
            if (!*alive)
                return delivered;
            sink_->mixerControlChanged(change);
            ++delivered;
        }
        if (ended && *alive)
            driverLost();
        return delivered;
    }

private:
    MixerOutcome<std::vector<std::uint8_t>> request(mw::Kind kind, std::span<const std::uint8_t> input,
                                                    std::uint32_t capacity)
    {
        // A handle with a sink reconnects when its watch wakes it, so that its sink hears of it.
        if (!requests_ && (sink_ || !reconnect()))
            return {MixerResult::NoDriver, {}};
        bool broken = false;
        auto reply = exchange(requests_.get(), kind, input, capacity, broken);
        if (broken)
            requests_.reset(); // out of step: nothing more on it can be trusted
        return reply;
    }

    template <typename T, typename Read>
    MixerOutcome<T> decoded(mw::Kind kind, std::initializer_list<std::uint32_t> words, std::uint32_t capacity,
                            Read read)
    {
        mw::Writer w;
        for (std::uint32_t v : words)
            w.u32(v);
        auto reply = request(kind, w.bytes, capacity);
        if (!reply)
            return {reply.result, {}};
        mw::Reader r(reply.value);
        auto value = read(r);
        if (!value || !r.atEnd())
            return {MixerResult::Error, {}};
        return {MixerResult::Success, std::move(*value)};
    }

    template <typename T, typename Read>
    MixerOutcome<std::vector<T>> decodedList(mw::Kind kind, std::initializer_list<std::uint32_t> words,
                                             std::uint32_t capacity, Read read)
    {
        return decoded<std::vector<T>>(kind, words, capacity,
                                       [&](mw::Reader& r) -> std::optional<std::vector<T>> {
                                           auto count = r.u32();
                                           if (!count || *count > mw::kMaxValues)
                                               return std::nullopt;
                                           std::vector<T> list;
                                           for (std::uint32_t i = 0; i < *count; ++i) {
                                               auto one = read(r);
                                               if (!one)
                                                   return std::nullopt;
                                               list.push_back(std::move(*one));
                                           }
                                           return list;
                                       });
    }

    MixerOutcome<MixerLine> line(mw::LineBy by, std::uint32_t a, std::uint32_t b)
    {
        return decoded<MixerLine>(mw::Kind::LineInfo, {static_cast<std::uint32_t>(by), a, b},
                                  mw::kMaxLineSize, mw::readLine);
    }

    // Moves what has arrived into pending_; false when the driver ended the connection.
    bool receiveEvents()
    {
        std::uint8_t chunk[64 * mw::kEventSize];
        for (;;) {
            ssize_t n = ::recv(events_.get(), chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                pending_.insert(pending_.end(), chunk, chunk + n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    fs::path runtimeDir() const { return node_.parent_path().parent_path(); }

    // The driver went away. An ended connection stays readable for ever, which would make an
    // event loop spin: the publication watch takes its place under the same number, so a watcher
    // set up on that number stays valid and wakes when a driver publishes devices again. The
    // driver may already be back by now; the watch is in place before that is tried, so a
    // return in between still wakes it.
    void driverLost()
    {
        requests_.reset();
        pending_.clear();
        const int watch = openPublicationWatch(runtimeDir());
        if (watch >= 0) {
            ::dup2(watch, events_.get());
            ::close(watch);
            waiting_ = true;
        } else {
            silenceEvents();
        }
        auto alive = alive_;
        sink_->mixerDriverLost();
        if (*alive && waiting_ && reconnect())
            sink_->mixerDriverBack();
    }

    // Opens the mixer again on the driver now publishing the device's node, if it is the same
    // mixer. The event connection takes the notification descriptor's number; the handle gets
    // the id the new driver gave it.
    bool reconnect()
    {
        auto node = readDeviceNodeFile(node_);
        if (!node)
            return false;
        const fs::path socket = node_.parent_path() / node->socket;
        Fd probe = connectSocket(socket);
        auto caps = probe ? askCaps(probe.get()) : std::nullopt;
        if (!caps || caps->productName != productName_)
            return false;
        Opened opened = openOn(socket, sink_ != nullptr);
        if (opened.result != MixerResult::Success)
            return false;
        if (sink_) {
            if (::dup2(opened.events.get(), events_.get()) < 0)
                return false;
            waiting_ = false;
            pending_.clear();
        }
        requests_ = std::move(opened.requests);
        id_ = opened.id;
        return true;
    }

    // No watch to be had: a descriptor that never becomes readable, under the same number.
    void silenceEvents()
    {
        int quiet[2];
        if (::pipe2(quiet, O_CLOEXEC) != 0) {
            events_.reset();
            return;
        }
        ::dup2(quiet[0], events_.get());
        ::close(quiet[0]);
        quietWriter_ = Fd(quiet[1]);
    }

    fs::path node_;
    std::string productName_;
    Fd requests_;
    Fd events_;
    Fd quietWriter_;
    bool waiting_ = false; // the publication watch stands under the events number
    std::uint32_t id_;
    std::uint32_t deviceId_;
    MixerNotificationSink* sink_;
    std::vector<std::uint8_t> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class RuntimeDirMixers final : public Mixers {
public:
    explicit RuntimeDirMixers(fs::path runtimeDir) : runtimeDir_(std::move(runtimeDir)) {}

    std::uint32_t deviceCount() override { return static_cast<std::uint32_t>(findMixers().size()); }

    MixerOutcome<std::uint32_t> deviceId(std::uint32_t index) override
    {
        if (index >= deviceCount())
            return {MixerResult::BadDeviceId, 0};
        return {MixerResult::Success, index};
    }

    MixerOutcome<MixerCaps> capabilities(std::uint32_t deviceId) override
    {
        auto mixers = findMixers();
        if (deviceId >= mixers.size())
            return {MixerResult::BadDeviceId, {}};
        return {MixerResult::Success, mixers[deviceId].caps};
    }

    MixerOutcome<std::unique_ptr<MixerHandle>> open(std::uint32_t deviceId,
                                                    MixerNotificationSink* sink) override
    {
        auto mixers = findMixers();
        if (deviceId >= mixers.size())
            return {MixerResult::BadDeviceId, nullptr};
        Opened opened = openOn(mixers[deviceId].socket, sink != nullptr);
        if (opened.result != MixerResult::Success)
            return {opened.result, nullptr};
        return {MixerResult::Success,
                std::make_unique<RuntimeDirHandle>(mixers[deviceId].node, mixers[deviceId].caps.productName,
                                                   deviceId, std::move(opened), sink)};
    }

private:
    // The published devices whose drivers answer the capabilities request, in publication order.
    std::vector<FoundMixer> findMixers()
    {
        std::vector<FoundMixer> found;
        fs::path folder = devicesFolder(runtimeDir_);
        std::map<std::size_t, fs::path> files;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (auto index = deviceNodeIndex(it->path().filename().native()))
                files.emplace(*index, it->path());
        for (const auto& [index, file] : files) {
            auto node = readDeviceNodeFile(file);
            if (!node)
                continue;
            fs::path socket = folder / node->socket;
            Fd fd = connectSocket(socket);
            if (!fd)
                continue; // left behind by a driver that is gone
            if (auto caps = askCaps(fd.get()))
                found.push_back({file, socket, std::move(*caps)});
        }
        return found;
    }

    fs::path runtimeDir_;
};

} // namespace

std::unique_ptr<Mixers> makeRuntimeDirMixers(std::filesystem::path runtimeDir)
{
    return std::make_unique<RuntimeDirMixers>(std::move(runtimeDir));
}

} // namespace platform
