#pragma once
// The mixer commands of ostrelctl: list the driver's mixer, set a control, switch the S/PDIF
// monitor and the jacks, and watch control changes. They reach the mixer service, not the
// property channel, so they run without the driver's wave interface.

#include <span>

#include "commands.h"

namespace ostrelctl {

std::span<const Command> mixerCommands();

} // namespace ostrelctl
