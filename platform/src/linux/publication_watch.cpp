#include "publication_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "platform/device_node.h"

namespace platform {
namespace {

// Files that appear (a node renamed into place, a socket bound) and folders that appear.
constexpr std::uint32_t kAppearing = IN_CREATE | IN_MOVED_TO;

void watchFolders(int watch, const std::filesystem::path& runtimeDir)
{
    // Adding a watch twice for the same folder only updates it; a missing folder is watched
    // through its parent until it exists.
    ::inotify_add_watch(watch, runtimeDir.c_str(), kAppearing | IN_ONLYDIR);
    ::inotify_add_watch(watch, devicesFolder(runtimeDir).c_str(), kAppearing | IN_ONLYDIR);
}

} // namespace

int openPublicationWatch(const std::filesystem::path& runtimeDir)
{
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch >= 0)
        watchFolders(watch, runtimeDir);
    return watch;
}

void drainPublicationWatch(int watch, const std::filesystem::path& runtimeDir)
{
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t n = ::read(watch, events, sizeof events);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
    }
    watchFolders(watch, runtimeDir);
}

} // namespace platform
