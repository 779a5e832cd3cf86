// The server thread: one poll loop over the listening sockets, the client connections and a wake-up
// descriptor through which other threads hand it work (stop, in-process control commands).

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <map>
#include <optional>
#include <thread>

#include "driver_core.h"
#include "platform/devices.h"
#include "platform/mixer_protocol.h"
#include "server_connection.h"
#include "server_publication.h"
#include "sim/driver_server.h"

namespace sim {

namespace wire = platform::wire;
using Clock = std::chrono::steady_clock;

namespace {

// Connections taken from one listener's queue before the loop polls again.
constexpr int kAcceptsPerWakeUp = 64;

// Descriptors the server needs besides one per client: listeners, wake-up, state and log files.
constexpr std::size_t kReservedDescriptors = 64;

// How many clients the process can hold, `wanted` at most. The soft descriptor limit is raised
// toward the hard one first when it is lower than that needs.
std::size_t connectionRoom(std::size_t wanted, std::size_t listeners)
{
    const rlim_t needed = wanted + kReservedDescriptors + listeners;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::min<std::size_t>(wanted, 256);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed)
        return wanted;
    const rlim_t others = kReservedDescriptors + listeners;
    return limit.rlim_cur > others + 1 ? static_cast<std::size_t>(limit.rlim_cur - others) : 1;
}

// What a client beyond the limit is told before it is closed, so that it reports a busy driver
// rather than a missing one.
void refuseBusy(int fd, Connection::Role role)
{
    static const std::string kControlBusy =
        R"({"ok":false,"error":"busy: the driver serves too many connections"})"
        "\n";
    static const std::vector<std::uint8_t> kDeviceBusy = wire::encodeReply(platform::kStatusDeviceBusy, {});
    const std::span<const std::uint8_t> reply =
        role == Connection::Role::Control
            ? std::span(reinterpret_cast<const std::uint8_t*>(kControlBusy.data()), kControlBusy.size())
            : std::span<const std::uint8_t>(kDeviceBusy);
    // A fresh socket's buffer always has room for these few bytes.
    [[maybe_unused]] auto n = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

} // namespace

class DriverServer::Impl {
public:
    Impl(Machine machine, std::filesystem::path runtimeDir, ServerOptions options)
        : machine_(std::move(machine)), runtimeDir_(std::move(runtimeDir)), core_(machine_, options),
          publication_(runtimeDir_), idleTimeout_(options.idleTimeout),
          cdDrive_(machine_.cd ? std::optional<CdDrive>(*machine_.cd) : std::nullopt),
          wantedConnections_(options.maxConnections)
    {
    }

    ~Impl() { stop(); }

    bool start();
    void stop();
    nlohmann::json control(const nlohmann::json& command);

    Machine machine_;
    std::filesystem::path runtimeDir_;
    DriverCore core_;
    Publication publication_;
    std::string error_;
    std::atomic<bool> running_{false};

private:
    void loop();
    // Closes the connections idle for longer than the idle timeout; returns the poll timeout
    // until the next one would be (-1: none can).
    int closeIdleConnections();
    void acceptFrom(int listener, Connection::Role role, std::size_t device);
    void serve(Connection& connection, short events);
    void serveFrames(Connection& connection);
    nlohmann::json handleControl(const nlohmann::json& command);
    void runTasks();
    void dropDeviceConnections();
    // Pushes an event for every mixer control changed since the last call to each connection
    // subscribed to that device's mixer.
    void notifyMixerChanges();

    const Clock::duration idleTimeout_;
    std::optional<CdDrive> cdDrive_;
    const std::size_t wantedConnections_;
    std::size_t maxConnections_ = 0;
    // Held open so that a client can still be accepted and told "busy" when the process is out
    // of descriptors: closed for that moment, then opened again.
    UniqueFd spare_;
    UniqueFd wake_;
    std::thread thread_;
    std::map<int, Connection> connections_;
    std::mutex tasksMutex_;
    std::vector<std::function<void()>> tasks_;
    bool quit_ = false; // guarded by tasksMutex_
    // Changes whenever listeners or device connections are replaced, so the loop stops using
    // descriptors it polled before the change.
    std::uint64_t generation_ = 0;
};

bool DriverServer::Impl::start()
{
    if (running_)
        return true;
    error_.clear();
    if (!publication_.lock(error_))
        return false;
    core_.loadState();
    maxConnections_ = connectionRoom(wantedConnections_, machine_.devices.size());
    spare_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    wake_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    // The card state before the devices: whoever finds the devices finds the state too.
    core_.openCardState(runtimeDir_);
    if (!wake_ || !publication_.publishDevices(machine_, error_) || !publication_.openControl(error_)) {
        if (error_.empty())
            error_ = "cannot create the wake-up descriptor";
        core_.closeCardState();
        publication_.withdrawDevices();
        publication_.closeControl();
        publication_.unlock();
        return false;
    }
    quit_ = false;
    running_ = true;
    thread_ = std::thread([this] { loop(); });
    return true;
}

void DriverServer::Impl::stop()
{
    if (!running_)
        return;
    {
        std::lock_guard lock(tasksMutex_);
        quit_ = true;
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_.get(), &one, sizeof one);
    thread_.join();
    running_ = false;
    runTasks(); // anything handed over while the loop was ending
    connections_.clear();
    core_.flushState();
    core_.closeCardState();
    publication_.withdrawDevices();
    publication_.closeControl();
    publication_.unlock();
    wake_.reset();
    std::lock_guard lock(tasksMutex_);
    quit_ = false;
}

nlohmann::json DriverServer::Impl::control(const nlohmann::json& command)
{
    auto task = std::make_shared<std::packaged_task<nlohmann::json()>>(
        [this, command] { return handleControl(command); });
    auto reply = task->get_future();
    {
        std::lock_guard lock(tasksMutex_);
        // Commands handed over before stop() told the loop to quit are run by one or the other.
        if (quit_)
            return {{"ok", false}, {"error", "the driver server is stopping"}};
        if (!running_) {
            (*task)();
            return reply.get();
        }
        tasks_.push_back([task] { (*task)(); });
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_.get(), &one, sizeof one);
    return reply.get();
}

nlohmann::json DriverServer::Impl::handleControl(const nlohmann::json& command)
{
    std::string name;
    if (command.is_object() && command.contains("op") && command["op"].is_string())
        name = command["op"].get<std::string>();
    if (name == "log") {
        nlohmann::json log = nlohmann::json::array();
        for (const auto& entry : core_.log().entries())
            log.push_back(toJson(entry));
        return {{"ok", true}, {"log", log}};
    }
    if (name == "clear-log") {
        core_.log().clear();
        return {{"ok", true}};
    }
    if (CdDrive::handles(name)) {
        if (!cdDrive_)
            return {{"ok", false}, {"error", "this machine has no CD drive"}};
        return cdDrive_->control(command);
    }
    if (name == "unpublish") {
        ++generation_;
        dropDeviceConnections();
        publication_.withdrawDevices();
        core_.closeCardState();
        return {{"ok", true}};
    }
    if (name == "republish") {
        ++generation_;
        std::string error;
        if (!publication_.devicesPublished()) {
            core_.openCardState(runtimeDir_);
            if (!publication_.publishDevices(machine_, error)) {
                core_.closeCardState();
                return {{"ok", false}, {"error", error}};
            }
        }
        return {{"ok", true}};
    }
    auto reply = core_.modelControl(command);
    notifyMixerChanges();
    return reply;
}

void DriverServer::Impl::notifyMixerChanges()
{
    for (const MixerChange& change : core_.takeMixerChanges()) {
        for (auto& [fd, connection] : connections_) {
            if (connection.role != Connection::Role::Device || !connection.mixer.events ||
                connection.device != change.device)
                continue;
            connection.pushEvent(
                platform::mixer_wire::encodeEvent({connection.mixer.handle, change.controlId}));
        }
    }
}

void DriverServer::Impl::dropDeviceConnections()
{
    std::erase_if(connections_,
                  [](const auto& entry) { return entry.second.role == Connection::Role::Device; });
}

void DriverServer::Impl::runTasks()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(tasksMutex_);
        tasks.swap(tasks_);
    }
    for (auto& task : tasks)
        task();
}

void DriverServer::Impl::loop()
{
    std::vector<pollfd> fds;
    // What each entry of `fds` after the fixed ones stands for.
    struct Source {
        enum { Listener, Client } what;
        Connection::Role role;
        std::size_t device;
    };
    std::vector<Source> sources;
    for (;;) {
        fds.clear();
        sources.clear();
        // Event streams can end while another connection is being served.
        std::erase_if(connections_, [](const auto& entry) { return entry.second.finished(); });
        const int timeout = closeIdleConnections();
        fds.push_back({wake_.get(), POLLIN, 0});
        fds.push_back({publication_.controlListener(), POLLIN, 0});
        const auto& listeners = publication_.deviceListeners();
        for (std::size_t n = 0; n < listeners.size(); ++n) {
            fds.push_back({listeners[n].get(), POLLIN, 0});
            sources.push_back({Source::Listener, Connection::Role::Device, n});
        }
        for (auto& [fd, connection] : connections_) {
            fds.push_back({fd, connection.wantsToWrite() ? short(POLLOUT) : short(POLLIN), 0});
            sources.push_back({Source::Client, connection.role, 0});
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            core_.report("poll failed; the driver server stops");
            return;
        }
        if (fds[0].revents) {
            std::uint64_t count = 0;
            [[maybe_unused]] auto n = ::read(wake_.get(), &count, sizeof count);
            {
                std::lock_guard lock(tasksMutex_);
                if (quit_)
                    return;
            }
            // Tasks may change the listeners and connections; poll again with fresh sets.
            runTasks();
            continue;
        }
        if (fds[1].revents & POLLIN)
            acceptFrom(fds[1].fd, Connection::Role::Control, 0);
        const std::uint64_t generation = generation_;
        for (std::size_t i = 2; i < fds.size() && generation == generation_; ++i) {
            if (!fds[i].revents)
                continue;
            const Source& source = sources[i - 2];
            if (source.what == Source::Listener) {
                acceptFrom(fds[i].fd, source.role, source.device);
                continue;
            }
            auto it = connections_.find(fds[i].fd);
            if (it == connections_.end())
                continue;
            serve(it->second, fds[i].revents);
            if (it->second.finished())
                connections_.erase(it);
        }
    }
}

int DriverServer::Impl::closeIdleConnections()
{
    const auto now = Clock::now();
    std::optional<Clock::duration> next;
    std::erase_if(connections_, [&](const auto& entry) {
        const Connection& connection = entry.second;
        if (!connection.mayIdleOut() || idleTimeout_ <= Clock::duration::zero())
            return false;
        const auto left = connection.lastActivity() + idleTimeout_ - now;
        if (left <= Clock::duration::zero())
            return true;
        next = next ? std::min(*next, left) : left;
        return false;
    });
    if (!next)
        return -1;
    // Rounded up, so the wake-up comes after the deadline rather than just before it.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, 60 * 60 * 1000));
}

void DriverServer::Impl::acceptFrom(int listener, Connection::Role role, std::size_t device)
{
    // Every request of the device library is a connection of its own, so under many clients the
    // queue is the work: take what is waiting in one go rather than one per trip through poll,
    // but few enough at a time that the connections already open get their turn.
    // A control command served here may replace the listeners.
    const std::uint64_t generation = generation_;
    for (int taken = 0; taken < kAcceptsPerWakeUp && generation == generation_; ++taken) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE) && spare_) {
            // Left waiting, the client would keep the listener readable and the loop spinning.
            spare_.reset();
            fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0)
                refuseBusy(fd, role);
            spare_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            return;
        }
        if (fd < 0 && errno == EINTR)
            continue;
        if (fd < 0)
            return; // nobody waiting any more (or the client gave up already)
        if (connections_.size() >= maxConnections_) {
            refuseBusy(fd, role);
            continue;
        }
        auto [it, inserted] = connections_.emplace(fd, Connection(UniqueFd(fd), role, device));
        // A client usually sends its request right after connecting: serve it now rather than
        // after another trip through poll.
        serve(it->second, POLLIN);
        if (it->second.finished())
            connections_.erase(it);
    }
}

void DriverServer::Impl::serve(Connection& connection, short events)
{
    if (events & POLLOUT) {
        connection.flush();
        if (!connection.finished() && !connection.wantsToWrite())
            serveFrames(connection); // requests that arrived while the reply was pending
        return;
    }
    if (events & (POLLIN | POLLHUP | POLLERR)) {
        if (!connection.receive())
            return; // closed or broken; a partial frame goes with it
        serveFrames(connection);
    }
}

void DriverServer::Impl::serveFrames(Connection& connection)
{
    if (connection.role == Connection::Role::Device) {
        connection.serveRequests([this, &connection](const wire::Request& request) {
            auto reply = platform::mixer_wire::isMixerKind(request.header.kind)
                             ? core_.handleMixerRequest(connection.device, connection.mixer, request)
                             : core_.handleDeviceRequest(connection.device, connection.reference, request);
            // The programs watching hear of a change before the reply goes out: sent after it, an
            // event waited behind the reply's send and whatever the woken requester did first.
            // Not on a connection that carries events itself, where an event must not land
            // among the replies of a request still being answered.
            if (!connection.mixer.events)
                notifyMixerChanges();
            return reply;
        });
        notifyMixerChanges();
    } else {
        connection.serveLines([this](const std::string& line) {
            auto command = nlohmann::json::parse(line, nullptr, false);
            nlohmann::json reply = command.is_discarded()
                                       ? nlohmann::json{{"ok", false}, {"error", "not a JSON value"}}
                                       : handleControl(command);
            return reply.dump() + "\n";
        });
    }
}

DriverServer::DriverServer(Machine machine, std::filesystem::path runtimeDir, ServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(machine), std::move(runtimeDir), std::move(options)))
{
}

DriverServer::~DriverServer() = default;

bool DriverServer::start()
{
    return impl_->start();
}

void DriverServer::stop()
{
    impl_->stop();
}

bool DriverServer::running() const
{
    return impl_->running_;
}

const std::string& DriverServer::error() const
{
    return impl_->error_;
}

std::vector<LoggedRequest> DriverServer::requestLog() const
{
    return impl_->core_.log().entries();
}

void DriverServer::clearRequestLog()
{
    impl_->core_.log().clear();
}

nlohmann::json DriverServer::control(const nlohmann::json& command)
{
    return impl_->control(command);
}

const std::filesystem::path& DriverServer::runtimeDir() const
{
    return impl_->runtimeDir_;
}

} // namespace sim
