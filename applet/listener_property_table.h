#pragma once
// The twelve listener properties the Properties Editor tunes: their names, property ids, display
// formats and slider ranges, and the rules that turn a slider position into a property value and
// back. Pure functions over the table, so the numbers can be checked without a window.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "drvctl/listener.h"

namespace zelmora {

struct ListenerPropertyRow {
    int nameId;               // string table entry of the property's name
    std::uint32_t propertyId; // EAX 2.0 listener property id
    const char* format;       // printf format of the value column
    float minimum;
    float maximum;
};

// In list order.
extern const std::array<ListenerPropertyRow, 12> ListenerPropertyTable;

// The slider runs from 0 to this many steps over a property's range.
inline constexpr int kSliderSteps = 30000;

// Room, room HF, reflections and reverb carry 32-bit integers; the others 32-bit floats.
bool isIntegerProperty(std::uint32_t propertyId);

// A property's 4-byte value as the driver takes it.
using PropertyBytes = std::array<std::uint8_t, 4>;

// The value of a property's field in `record`, widened to double.
double propertyValue(const drvctl::EaxListenerProperties& record, std::uint32_t propertyId);
// The value held in a property's 4 bytes, widened to double.
double propertyValue(std::uint32_t propertyId, const PropertyBytes& bytes);

// (value - minimum) x 30000 / (maximum - minimum), truncated toward zero.
int valueToPosition(const ListenerPropertyRow& row, double value);
// (maximum - minimum) x position x k + minimum with k the single-precision 1/30000, as the
// property's own type: integers truncated toward zero, floats rounded to single precision.
PropertyBytes positionToValue(const ListenerPropertyRow& row, int position);

// The value column's text for a value: integers as integers, floats as doubles made from them.
std::string formatPropertyValue(const ListenerPropertyRow& row, double value);

// Whether any of the fourteen fields differ: integers exactly, floats by exact equality (so 0.0
// and -0.0 are the same, and a NaN differs from everything).
bool recordsDiffer(const drvctl::EaxListenerProperties& a, const drvctl::EaxListenerProperties& b);

} // namespace zelmora
