#pragma once
// The daemon owns its descriptors the same way the platform does.

#include "platform/unique_fd.h"

namespace sim {

using UniqueFd = platform::UniqueFd;

} // namespace sim
