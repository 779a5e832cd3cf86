/*
 * Turns the command line into Options, reading from left to right. The first help, version or
 * mistake ends the parse, so `--stereo --bad --help` reports `--bad` and help is not reached.
 */
#include "options.h"

#include <iostream>

#include "ostrel/version.h"
#include "platform/system.h"

namespace pwsink {

// The extern declaration in options.h gives this constant external linkage; without that include
// it would be private to this source.
const std::string_view kUsage =
    "Usage: ostrel-sink [--runtime-dir DIR] [--stereo]\n"
    "\n"
    "The sound card's effects as a sound-server output: publishes the PipeWire sink\n"
    "\"Ostrel AC97 Audio\" (node ostrel_ac97), runs the card's effects engine on everything played\n"
    "to it, following the driver's effect settings as they change, and plays the result on the\n"
    "default output. Without a driver the sound passes through unchanged. Runs until SIGTERM or\n"
    "SIGINT; reconnects when the sound server restarts.\n"
    "\n"
    "Options:\n"
    "  --runtime-dir DIR   the driver's runtime directory (default: $OSTREL_RUNTIME_DIR,\n"
    "                      $XDG_RUNTIME_DIR/ostrel or /tmp/ostrel-UID)\n"
    "  --stereo            play two channels even when the card is set to 4 or 6 speakers\n"
    "                      (by default the output has as many channels as the card's mode)\n"
    "  --help, --version\n";

std::optional<Options> parseArguments(const std::vector<std::string_view>& args, int& exitCode)
{
    Options options;
    // Set for a mistake in advance; help and version change it to 0. It is still 2 when options
    // are returned, so it has a meaning only with nullopt.
    exitCode = 2;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            exitCode = 0;
            return std::nullopt;
        }
        if (arg == "--version") {
            std::cout << "ostrel-sink " << ostrel::kSuiteVersion << '\n';
            exitCode = 0;
            return std::nullopt;
        }
        if (arg == "--stereo") {
            options.stereo = true;
        } else if (arg == "--runtime-dir") {
            // An empty folder is refused because an empty runtimeDir stands for "not given" below.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                std::cerr << "ostrel-sink: --runtime-dir needs a folder\n" << kUsage;
                return std::nullopt;
            }
            // Steps over the value, so it is not parsed as an option itself. Given twice, the last
            // folder counts.
            options.runtimeDir = std::filesystem::path(args[++i]);
        } else {
            std::cerr << "ostrel-sink: unknown argument " << arg << '\n' << kUsage;
            return std::nullopt;
        }
    }
    if (options.runtimeDir.empty())
        options.runtimeDir = platform::runtimeDir();
    return options;
}

} // namespace pwsink
