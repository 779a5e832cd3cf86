#pragma once
// SIGINT and SIGTERM as a readable descriptor, so that the event loop ends the program normally
// and every destructor runs (the message port is released). The handler only writes a byte into
// a pipe; the signal mask is left alone, so programs started from here get the usual signals.

#include "platform/unique_fd.h"

namespace brantel {

class StopSignals {
public:
    StopSignals();  // installs the handlers; ok() false when the pipe could not be made
    ~StopSignals(); // restores the default handling
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool ok() const { return static_cast<bool>(read_); }
    int fd() const { return read_.get(); } // readable once a stop signal arrived

private:
    platform::UniqueFd read_;
    platform::UniqueFd write_;
};

} // namespace brantel
