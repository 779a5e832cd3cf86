// Mixer devices of the drivers that publish devices in the runtime directory
// (platform/device_node.h). A published device has a mixer when its driver answers the mixer
// capabilities request on the device's socket; mixer device ids follow publication order.
// An open handle keeps one connection for its requests and, with a sink, a second one on which
// the driver pushes event frames (platform/mixer_protocol.h).

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <utility>

#include "platform/device_node.h"
#include "platform/device_protocol.h"
#include "platform/mixer.h"
#include "platform/mixer_protocol.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
namespace mw = mixer_wire;

// A healthy driver answers in microseconds; a stuck one must not hang the caller for ever.
constexpr int kSocketTimeoutSeconds = 5;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

Fd connectSocket(const fs::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof(address.sun_path))
        return Fd();
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return fd;
    timeval timeout{kSocketTimeoutSeconds, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int rc;
    do
        rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? std::move(fd) : Fd();
}

bool sendAll(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

bool receiveAll(int fd, std::span<std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::recv(fd, bytes.data(), bytes.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// One mixer request and its reply. `broken` says the connection can no longer be used.
MixerOutcome<std::vector<std::uint8_t>> exchange(int fd, mw::Kind kind, std::span<const std::uint8_t> input,
                                                 std::uint32_t capacity, bool& broken)
{
    broken = false;
    std::vector<std::uint8_t> buffer(capacity);
    auto request = wire::encodeRequest(static_cast<wire::Kind>(kind), 0, input, buffer);
    if (request.empty())
        return {MixerResult::InvalidParam, {}};
    std::array<std::uint8_t, wire::kReplyHeaderSize> head{};
    wire::ReplyHeader reply;
    if (!sendAll(fd, request) || !receiveAll(fd, head) || !wire::decodeReplyHeader(head, capacity, reply) ||
        !receiveAll(fd, std::span(buffer).first(reply.returned))) {
        broken = true;
        return {MixerResult::NoDriver, {}};
    }
    buffer.resize(reply.returned);
    auto result = static_cast<MixerResult>(reply.status);
    return {result, result == MixerResult::Success ? std::move(buffer) : std::vector<std::uint8_t>{}};
}

struct FoundMixer {
    fs::path socket;
    MixerCaps caps;
};

class RuntimeDirHandle final : public MixerHandle {
public:
    RuntimeDirHandle(Fd requests, std::uint32_t id, std::uint32_t deviceId, Fd events,
                     MixerNotificationSink* sink)
        : requests_(std::move(requests)), events_(std::move(events)), id_(id), deviceId_(deviceId),
          sink_(sink)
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
        if (!sink_ || !events_)
            return 0;
        receiveEvents();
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
                break;
            sink_->mixerControlChanged(change);
            ++delivered;
        }
        return delivered;
    }

private:
    MixerOutcome<std::vector<std::uint8_t>> request(mw::Kind kind, std::span<const std::uint8_t> input,
                                                    std::uint32_t capacity)
    {
        if (!requests_)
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

    void receiveEvents()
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
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            silenceEvents(); // the driver went away
            return;
        }
    }

    // An ended connection stays readable for ever, which would make an event loop spin. Put a
    // descriptor that never becomes readable in its place, under the same number, so a watcher
    // set up on that number stays valid.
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

    Fd requests_;
    Fd events_;
    Fd quietWriter_;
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
        const fs::path& socket = mixers[deviceId].socket;
        Fd requests = connectSocket(socket);
        if (!requests)
            return {MixerResult::NoDriver, nullptr};
        bool broken = false;
        auto opened = exchange(requests.get(), mw::Kind::Open, {}, 4, broken);
        mw::Reader reader(opened.value);
        auto handle = reader.u32();
        if (!opened || !handle)
            return {opened ? MixerResult::Error : opened.result, nullptr};
        Fd events;
        if (sink) {
            events = connectSocket(socket);
            mw::Writer w;
            w.u32(*handle);
            auto subscribed = events ? exchange(events.get(), mw::Kind::Subscribe, w.bytes, 0, broken)
                                     : MixerOutcome<std::vector<std::uint8_t>>{MixerResult::NoDriver, {}};
            if (!subscribed)
                return {subscribed.result, nullptr};
            ::fcntl(events.get(), F_SETFL, ::fcntl(events.get(), F_GETFL) | O_NONBLOCK);
        }
        return {MixerResult::Success, std::make_unique<RuntimeDirHandle>(std::move(requests), *handle,
                                                                         deviceId, std::move(events), sink)};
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
            auto node = readNode(file);
            if (!node)
                continue;
            fs::path socket = folder / node->socket;
            Fd fd = connectSocket(socket);
            if (!fd)
                continue; // left behind by a driver that is gone
            bool broken = false;
            auto reply = exchange(fd.get(), mw::Kind::Caps, {}, mw::kMaxCapsSize, broken);
            mw::Reader reader(reply.value);
            if (!reply)
                continue;
            if (auto caps = mw::readCaps(reader); caps && reader.atEnd())
                found.push_back({socket, std::move(*caps)});
        }
        return found;
    }

    static std::optional<DeviceNode> readNode(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::string text(kMaxNodeFileSize + 1, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
        return parseDeviceNode(text);
    }

    fs::path runtimeDir_;
};

} // namespace

std::unique_ptr<Mixers> makeRuntimeDirMixers(std::filesystem::path runtimeDir)
{
    return std::make_unique<RuntimeDirMixers>(std::move(runtimeDir));
}

} // namespace platform
