#pragma once
// The mixer a simulated audio device offers, as its machine description gives it: the product
// name, the destinations with their source lines, and the controls of every line with their
// starting values. Read from the "mixer" member of a device in sim/machines/*.json:
//
//   "mixer": {
//     "productName": "OSTREL AC97 Audio",                 // at most 31 bytes
//     "destinations": [                                   // at most 16
//       {"shortName": "Volume", "name": "Volume Control", // at most 15 / 63 bytes
//        "componentType": "dst-speakers",                 // name (table below) or number
//        "channels": 2,                                   // 1..8, default 1
//        "controls": [                                    // at most 16 per line
//          {"type": "volume", "shortName": "Volume", "name": "Master Volume",
//           "minimum": 0, "maximum": 65535, "steps": 65535,   // defaults by type
//           "uniform": false,                             // one value for all channels
//           "items": ["hall", "pub", "stadium"],          // selectors only: their list items
//           "value": 49152}                               // number for all, or every value in
//        ],                                               // order (channel by channel, items)
//        "sources": [                                     // at most 32, same members as a line,
//          {"shortName": "SPDIF", ..., "unreadable": true}   // plus "unreadable": its line
//        ]}                                               // record cannot be read
//     ]
//   }
//
// Switch controls (boolean, onoff, mute, ...) hold 0..1 and are uniform by default, faders
// 0..65535 per channel, selectors (mux, mixer, ...) one 0..1 value per item and are uniform.
//
// The controls of the effect lines (platform/effect_lines.h: the effect line's selector and mute,
// the karaoke line's switch and key fader) show the driver's effect state, so their starting
// values come from the device's "driver" member; a "value" given for them is not used.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

struct MixerControlDesc {
    std::uint32_t type = 0;
    std::string shortName;
    std::string name;
    bool uniform = true;
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 1;
    std::uint32_t steps = 1;
    std::vector<std::string> items;
    std::vector<std::uint32_t> initial; // one value per channel and item (count fixed by the line)
};

struct MixerLineDesc {
    std::string shortName;
    std::string name;
    std::uint32_t componentType = 0;
    std::uint32_t channels = 1;
    bool unreadable = false;
    std::vector<MixerControlDesc> controls;
};

struct MixerDestinationDesc {
    MixerLineDesc line;
    std::vector<MixerLineDesc> sources;
};

struct MixerDesc {
    std::string productName;
    std::vector<MixerDestinationDesc> destinations;
};

// The number of values a control holds on a line of `channels` channels.
std::size_t valueCount(const MixerControlDesc& control, std::uint32_t channels);

// Why a "mixer" member was refused: the JSON pointer of the offending value and the reason.
struct MixerDescRefusal {
    std::string pointer;
    std::string reason;
};

// Reads the "mixer" member found at `pointer`. Never throws.
std::optional<MixerDesc> readMixerDesc(const nlohmann::json& value, const std::string& pointer,
                                       MixerDescRefusal& refusal);

} // namespace sim
