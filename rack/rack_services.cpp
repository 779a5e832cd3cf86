#include "rack_services.h"

#include "playback.h"

namespace tumbel {

// Kept beside the services, which carry Qt types, so that the model itself builds without Qt.
Playback::Playback(RackServices& services) : Playback(services.player, services.probe, services.cd) {}

} // namespace tumbel
