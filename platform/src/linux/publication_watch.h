#pragma once
// Waiting for a driver to publish its devices again (platform/device_node.h): a descriptor that
// becomes readable when something appears in a runtime directory's devices folder, or the folder
// itself appears. A driver that comes back writes its node files after its sockets listen, so a
// wake-up is the moment to try connecting; a wake-up may also be early or for something else
// (a stale file removed, a socket bound before it listens), so the caller simply tries and, if
// that fails, drains the descriptor and waits again. Linux inotify; nothing is polled.

#include <filesystem>

namespace platform {

// A non-blocking, close-on-exec descriptor watching `runtimeDir` and its devices folder; -1 when
// the system refuses a watch descriptor. The caller owns it.
int openPublicationWatch(const std::filesystem::path& runtimeDir);

// Reads away what the watch has seen, so it is readable again only on the next change, and
// watches the devices folder if it was created since the watch was opened.
void drainPublicationWatch(int watch, const std::filesystem::path& runtimeDir);

} // namespace platform
