#pragma once
// The server's presence in the runtime directory: the lock that makes it the only server there,
// the device nodes with their listening sockets, and the control socket. Sockets are created
// non-blocking and close-on-exec, with mode 0600 in a 0700 directory.

#include <filesystem>
#include <string>
#include <vector>

#include "sim/machine.h"
#include "unique_fd.h"

namespace sim {

class Publication {
public:
    explicit Publication(std::filesystem::path runtimeDir);
    ~Publication(); // withdraws everything

    // Makes sure the runtime directory is private and takes its lock; false with `error` set when
    // another server holds it or the directory is not safe.
    bool lock(std::string& error);
    void unlock();

    // Listening sockets first, then the node files, so a node a reader sees always answers.
    bool publishDevices(const Machine& machine, std::string& error);
    // Node files first, then the sockets.
    void withdrawDevices();
    bool devicesPublished() const { return published_; }
    // One listening socket per device, by device index; empty when not published.
    const std::vector<UniqueFd>& deviceListeners() const { return deviceListeners_; }

    bool openControl(std::string& error);
    void closeControl();
    int controlListener() const { return controlListener_.get(); }

private:
    std::filesystem::path runtimeDir_;
    UniqueFd lock_;
    std::vector<UniqueFd> deviceListeners_;
    std::size_t publishedCount_ = 0; // sockets (and maybe nodes) to remove on withdrawal
    std::string publicationName_;    // in the socket names of the current publication
    bool published_ = false;
    UniqueFd controlListener_;
};

// A listening Unix stream socket at `path` (replacing a stale one), mode 0600. Invalid on failure,
// with `error` set.
UniqueFd listenAt(const std::filesystem::path& path, std::string& error);

} // namespace sim
