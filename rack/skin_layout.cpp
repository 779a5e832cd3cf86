#include "skin_layout.h"

namespace tumbel::layout {

const std::array<SkinButtonPlace, kButtonCount> kButtons = {{
    {1000, {260, 0, 30, 10}, {30, 290}},    // Power
    {1001, {230, 0, 30, 10}, {0, 290}},     // Minimize
    {1002, {204, 70, 25, 20}, {80, 270}},   // Play
    {1003, {232, 70, 25, 20}, {105, 270}},  // Pause
    {1004, {263, 70, 25, 20}, {130, 270}},  // Stop
    {1005, {170, 10, 20, 20}, {0, 250}},    // Toggle repeat mode
    {1006, {170, 40, 20, 20}, {20, 250}},   // Mute
    {1007, {170, 70, 20, 20}, {40, 250}},   // Voice suppression
    {1008, {170, 100, 20, 20}, {60, 250}},  // Toggle environment
    {1009, {204, 95, 20, 20}, {100, 250}},  // Previous track
    {1010, {264, 95, 20, 20}, {140, 250}},  // Next track
    {1011, {244, 95, 20, 20}, {80, 250}},   // Forward
    {1012, {224, 95, 20, 20}, {120, 250}},  // Backward
    {1013, {200, 35, 25, 25}, {160, 270}},  // Open media file
    {1014, {10, 230, 20, 20}, {160, 250}},  // Add file to playlist
    {1015, {40, 230, 20, 20}, {180, 250}},  // Remove file from playlist
    {1016, {70, 230, 20, 20}, {200, 250}},  // Clear playlist
    {1017, {100, 230, 20, 20}, {220, 250}}, // Load playlist file
    {1018, {130, 230, 20, 20}, {240, 250}}, // Save playlist to file
    {1019, {170, 160, 30, 30}, {210, 270}}, // Select input source
    {1020, {170, 190, 30, 30}, {240, 270}}, // Save recorded data to file
    {1021, {170, 220, 30, 30}, {270, 270}}, // Create file for recording
    {1022, {210, 230, 20, 20}, {260, 250}}, // Record
    {1023, {240, 230, 20, 20}, {280, 250}}, // Stop recording
    {1024, {270, 230, 20, 20}, {0, 270}},   // Playback recorded data
    {1025, {200, 10, 25, 25}, {185, 270}},  // Change skin
}};

} // namespace tumbel::layout
