#pragma once
// The command table: each command reads its arguments first (so a malformed value never touches
// the driver) and then runs against the driver.

#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "drvctl/driver_link.h"

namespace ostrelctl {

enum ExitCode : int {
    kExitSuccess = 0,
    kExitRefused = 1, // malformed value, or the driver refused the request
    kExitNoDriver = 2,
    kExitBusy = 3,     // the driver is there but takes no more clients just now
    kExitNotSaved = 4, // done, but the driver could not save its settings for its next start
};

// What to print when no driver answered: that it was not found and, when it publishes no
// devices at all, how to start it.
std::string driverNotFound();

struct Session {
    drvctl::DriverLink& link; // started: the driver was found and its path is cached
    std::ostream& out;
    std::ostream& err;
};

struct Action {
    bool needsDriver = true;
    std::function<int(Session&)> run;
};

// Either an action ready to run or a one-line message saying what was wrong with the arguments.
struct Parsed {
    std::optional<Action> action;
    std::string error;
};

struct Command {
    std::string_view name;
    std::string_view usage;   // arguments, as the help shows them
    std::string_view summary; // what it does
    std::function<Parsed(std::span<const std::string_view> args)> parse;
};

std::span<const Command> commands();

// Finds the command and reads its arguments.
Parsed parseCommandLine(std::span<const std::string_view> args);

std::string usageText();

// Writes the status screen; reads that fail show as "unavailable".
void printStatus(Session& session);

} // namespace ostrelctl
