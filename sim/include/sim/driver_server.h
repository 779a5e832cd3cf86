#pragma once
// The simulated driver's transport: publishes the devices of a machine in a runtime directory
// (platform/device_node.h), answers their sockets (platform/device_protocol.h) from one
// DriverModel, and offers the test control channel.
//
// One thread, started by start(), serves every connection with a poll loop: many clients at once,
// each request answered in arrival order on its connection, model calls never concurrent.
// A malformed, truncated or oversized frame gets an error reply and its connection closed; it
// never disturbs other clients. The server runs in the daemon (sim/nubrexd_main.cpp) and
// in-process in tests.
//
// Runtime directory contents while running:
//   nubrexd.lock        flock'ed for the life of the server: one server per directory
//   devices/<n>.json    device nodes, devices/<n>.sock their sockets (0600)
//   card-state          the card's effect state for audio threads (dsp/card_state_block.h),
//                       updated after every change; withdrawn with the devices
//   control.sock        the control channel: one JSON object per line in, one reply line out.
//                       {"op":"log"} -> {"ok":true,"log":[...]} (see request_log.h),
//                       {"op":"clear-log"}, {"op":"unpublish"} (the driver went away:
//                       nodes and card state removed, device connections closed), {"op":"republish"},
//                       {"op":"after-request","set":"{GUID}","then":{command}} (runs the
//                       command once, right after the next property request of that set is
//                       answered: another program acting between two of a client's requests);
//                       {"op":"save-status"} -> {"ok":true,"saved":bool,"error":"..."} (whether
//                       the latest save reached the disk, after waiting for pending ones);
//                       {"op":"cd-..."} the machine's CD drive (sim/cd_drive.h; a machine without
//                       one refuses them), which starts as described at every start;
//                       anything else goes to DriverModel::control.
//
// Persistence: when a request leaves the model dirty its state is written to the state file at
// once (atomic replace, mode 0600). A missing state file means fresh hardware; a bad or mismatched
// one is reported, renamed with ".corrupt" added and ignored. Temporaries of the state file left
// by a killed server are removed at start.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/machine.h"
#include "sim/request_log.h"

namespace sim {

struct ServerOptions {
    std::filesystem::path stateFile;      // empty: state is not persisted
    std::filesystem::path requestLogFile; // empty: the request log stays in memory only
    // Warnings that do not stop the server (bad state file, failed save). Default: standard error.
    std::function<void(std::string_view)> report;
    // A connection that neither sends nor takes anything for this long is closed, so clients
    // that connect and wait cannot use up the connections. A connection holding a mixer open is
    // kept: its program waits for the user between requests, and for events. Zero: never.
    std::chrono::milliseconds idleTimeout{5000};
    // Clients served at once; fewer when the process may not open that many descriptors (the
    // server raises its soft limit up to the hard one first). A client beyond it gets a busy
    // reply (platform::kStatusDeviceBusy, or {"ok":false,"error":"busy: ..."} on control.sock)
    // and is closed.
    std::size_t maxConnections = 4096;
};

class DriverServer {
public:
    // A control line longer than this is refused and its connection closed.
    static constexpr std::size_t kMaxControlLine = 64 * 1024;

    DriverServer(Machine machine, std::filesystem::path runtimeDir, ServerOptions options = {});
    ~DriverServer(); // stops
    DriverServer(const DriverServer&) = delete;
    DriverServer& operator=(const DriverServer&) = delete;

    // Takes the directory lock, loads the state, publishes the devices and starts serving.
    // Returns false with error() set when any of that fails (nothing is left published then).
    bool start();
    // Stops serving, closes every connection and removes the device nodes, the sockets and
    // control.sock. Idempotent.
    void stop();
    bool running() const;
    const std::string& error() const;

    // The requests answered so far, oldest first.
    std::vector<LoggedRequest> requestLog() const;
    void clearRequestLog();

    // The control channel, in-process: same commands and replies as control.sock. Runs on the
    // server thread while it is running, so it is ordered with the requests.
    nlohmann::json control(const nlohmann::json& command);

    const std::filesystem::path& runtimeDir() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace sim
