#pragma once
// The simulated machine's CD drive: a door and, in the tray, perhaps a disc described by its
// track lengths. Programs read it through the control channel ({"op":"cd-status"}); tools and
// tests change it there too (ostrelctl cd ...). Playing is the programs' business: they play on
// their own clock against the table of contents read here.
//
// In a machine description:  "cd": {"door": "closed" | "open", "disc": DISC | null}
// (both members optional: a closed, empty drive). A disc, also the content of a disc file:
//
//   {
//     "title": "Twelve Tracks",                       // optional, for messages
//     "tracks": ["03:10:00", "04:10:00", ...]         // MSF lengths "MM:SS:FF", 1 to 99 tracks
//   }
//
// Seconds are 0..59, frames 0..74 (75 to a second), every length above zero, and the disc,
// counted from its 2-second lead-in, at most 99:59:74 long. Unknown keys are refused.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

struct LoadError; // sim/machine.h

struct CdDiscDesc {
    std::string title;
    std::vector<std::uint32_t> trackFrames; // lengths in frames
    friend bool operator==(const CdDiscDesc&, const CdDiscDesc&) = default;
};

struct CdDriveDesc {
    bool doorOpen = false;
    std::optional<CdDiscDesc> disc;
};

// A disc file is a few KiB at most; this also keeps it within one control line once quoted.
inline constexpr std::size_t kMaxDiscFileSize = 8 * 1024;

struct CdDescRefusal {
    std::string pointer;
    std::string reason;
};

// Reads the "cd" member found at `pointer` of a machine description. Never throws.
std::optional<CdDriveDesc> readCdDriveDesc(const nlohmann::json& value, const std::string& pointer,
                                           CdDescRefusal& refusal);

// Parses a disc file's text; errors name `fileName` and the line to fix. Never throws.
std::optional<CdDiscDesc> parseCdDisc(std::string_view text, const std::string& fileName, LoadError& error);

// The drive while the driver runs.
class CdDrive {
public:
    explicit CdDrive(CdDriveDesc initial) : state_(std::move(initial)) {}

    // Whether `op` is one of the drive's control commands ("cd-...").
    static bool handles(std::string_view op) { return op.starts_with("cd-"); }

    //   cd-status                      door: "open"|"closed", disc: {title, tracks: [frames]} | null,
    //                                  changes: how often door or disc changed since the start
    //   cd-eject                       opens the door (the disc stays in the tray)
    //   cd-close                       closes the door
    //   cd-insert  text: "...",        puts the disc the text describes (a disc file's content) in
    //              [file: "name"]      the tray, replacing any, and closes the door; a bad text is
    //                                  refused with the line to fix and changes nothing
    //   cd-remove                      opens the door and takes the disc out
    // Every reply carries the state as cd-status gives it.
    nlohmann::json control(const nlohmann::json& command);

    const CdDriveDesc& state() const { return state_; }

private:
    nlohmann::json status() const;

    CdDriveDesc state_;
    std::uint64_t changes_ = 0;
};

} // namespace sim
