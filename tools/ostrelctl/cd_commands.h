#pragma once
// The CD drive of the simulated machine from the command line: open and close its door, put a
// disc in (a disc file, see sim/cd_drive.h), take it out, show what is in it. They speak to the
// simulated driver's control channel, so a player that is running sees the change on its next
// look at the drive.

#include <span>

#include "commands.h"

namespace ostrelctl {

std::span<const Command> cdCommands();

} // namespace ostrelctl
