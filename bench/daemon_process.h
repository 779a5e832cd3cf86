#pragma once
// nubrexd as a process of its own, for the benches that measure what a client in another process
// sees: started in the foreground on a machine description, with its runtime directory, state file
// and system root inside a scratch folder; ready once it says it is serving; stopped with SIGTERM
// when the object goes. Start it before the bench creates any thread (it forks).

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

class DaemonProcess {
public:
    DaemonProcess() = default;
    DaemonProcess(const DaemonProcess&) = delete;
    DaemonProcess& operator=(const DaemonProcess&) = delete;
    ~DaemonProcess();

    // Runs the nubrexd next to this program on `machine`, everything it writes under `scratch`
    // (which must exist), with `extraArguments` after its own (--request-log FILE, say). Waits for
    // it to serve; on failure says why on stderr and returns false.
    bool start(const std::filesystem::path& machine, const std::filesystem::path& scratch,
               const std::vector<std::string>& extraArguments = {});
    // Ends the daemon and waits for it, so that everything it wrote is in its files.
    void stop();

    const std::filesystem::path& runtimeDir() const { return runtimeDir_; }
    // The daemon's process id (for reading its CPU time); -1 before start and after stop.
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::filesystem::path runtimeDir_;
};

// The directory this program was started from (build/bin), where its sibling programs are.
std::filesystem::path programDir();

} // namespace bench
