#pragma once
// ostrel-sink's command line.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace pwsink {

struct Options {
    std::filesystem::path runtimeDir; // where the driver publishes the card's state
    bool stereo = false;              // always two channels out, whatever the card's mode
};

extern const std::string_view kUsage;

// The options, or nullopt once --help or --version has been answered on standard output
// (`exitCode` 0) or a mistake reported on standard error with the usage (`exitCode` 2).
std::optional<Options> parseArguments(const std::vector<std::string_view>& args, int& exitCode);

} // namespace pwsink
