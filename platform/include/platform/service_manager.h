#pragma once
// Telling the service manager that a service is ready. A unit of Type=notify waits for this
// before it counts as started, so units ordered after it (the card's sound-server output) start
// only once the devices are published.
//
// The protocol is one datagram "READY=1" to the socket named by $NOTIFY_SOCKET (a path, or an
// abstract name written with a leading '@'). Without the variable, nothing is sent: the program
// was not started by a service manager that waits. Blocking: one non-blocking send. Never throws;
// a failure is returned, never fatal (the service manager then times the unit out itself).

namespace platform {

enum class ServiceNotify {
    Sent,
    NotAsked, // $NOTIFY_SOCKET is not set
    Failed,   // set, but names no socket that took the datagram
};

ServiceNotify notifyServiceReady();

} // namespace platform
