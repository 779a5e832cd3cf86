#pragma once
// Runs one parsed ostrel-reg command against the registry.

#include <ostream>

#include "arguments.h"

namespace ostrelreg {

// Exit statuses of the tool.
enum ExitCode : int {
    exitOk = 0,
    exitNotFoundOrMalformed = 1,
    exitDatabaseFailure = 2,
};

// Writes results to `out` and a one-line message to `err` when something goes wrong; returns the
// exit status.
int runCommand(const Arguments& args, std::ostream& out, std::ostream& err);

} // namespace ostrelreg
