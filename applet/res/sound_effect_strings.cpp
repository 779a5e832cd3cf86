// Strings of the Sound Effect page and the Properties Editor.
#include "sound_effect_resources.h"

namespace zelmora::res {
namespace {

// The numbers must agree with the constants in sound_effect_resources.h. The Sound Effect page
// fills its combo box by counting ids from 4 to 30, so an id also fixes the item's place: 4 is
// item 0, and 12, "Concert Hall", is item 8 and preset 7. "Room" appears twice on purpose of
// meaning: 7 is an environment, 73 a property.
constexpr ui::StringEntry kStrings[] = {
    {4, "<None>"},
    {5, "Generic"},
    {6, "Padded Cell"},
    {7, "Room"},
    {8, "Bathroom"},
    {9, "Livingroom"},
    {10, "Stone Room"},
    {11, "Auditorium"},
    {12, "Concert Hall"},
    {13, "Cave"},
    {14, "Arena"},
    {15, "Hangar"},
    {16, "Carpeted Hallway"},
    {17, "Hallway"},
    {18, "Stone Corridor"},
    {19, "Alley"},
    {20, "Forest"},
    {21, "City"},
    {22, "Mountains"},
    {23, "Quarry"},
    {24, "Plain"},
    {25, "Parking Lot"},
    {26, "Sewer Pipe"},
    {27, "Under Water"},
    {28, "Drugged"},
    {29, "Dizzy"},
    {30, "Psychotic"},
    {31, "<Customized>"},
    {36, "Voice Cancellation"},
    {37, "Voice Cancellation (only for 2 channels mode)"},
    {71, "Environment Size"},
    {72, "Environment Diffussion"},
    {73, "Room"},
    {74, "Room HF"},
    {75, "Room Roll-off Factor"},
    {76, "Air Absorption HF"},
    {77, "Reflections"},
    {78, "Reflections Delay"},
    {79, "Reverb"},
    {80, "Reverb Delay"},
    {81, "Decay Time"},
    {82, "Decay HF Ratio"},
    {83, "Property"},
    {84, "Value"},
};

} // namespace

// Views the static array above, so the result can be kept for the whole run.
std::span<const ui::StringEntry> soundEffectStrings()
{
    return kStrings;
}

} // namespace zelmora::res
