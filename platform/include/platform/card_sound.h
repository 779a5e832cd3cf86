#pragma once
// Whether the suite's sound should go through the card's effects by default. The card is heard
// through the ALSA PCM "ostrel" (the `nubrex` plugin and the configuration snippet the install
// adds): while the card's driver runs, the Speaker Test page and the media player play there
// unless a device is named by the user; without the driver, or where the PCM is not installed
// (a build tree), they keep the system's default output.
//
// Both functions read the runtime directory and the ALSA configuration on every call, block for
// the file-system reads (and, for the second, an ALSA open), and never throw.

#include <optional>
#include <string>

namespace platform {

// The ALSA PCM that plays through the card's effects.
inline constexpr const char* kCardAlsaDevice = "ostrel";

// kCardAlsaDevice when a driver has devices published in runtimeDir() and the ALSA configuration
// defines that PCM; nullopt otherwise. Opening it may still fail (its plugin or slave missing).
std::optional<std::string> cardAlsaDevice();

// True when ALSA opens `device` for playback now. The open does not wait for a busy device, and
// the device is closed again at once.
bool alsaPlaybackOpens(const std::string& device);

} // namespace platform
