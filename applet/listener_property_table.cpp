/*
 * Converts a listener property between the driver's record, its 4 raw bytes, a double, a slider
 * position and display text. A reading goes from record or bytes to a double through
 * propertyValue, and from there to the slider or the value column. A slider move goes straight
 * from position to bytes, in the form the driver takes. isIntegerProperty decides for reading,
 * writing and formatting alike whether the 4 bytes hold an integer or a float. Nothing here keeps
 * state between calls.
 */
#include "listener_property_table.h"

#include <cstdio>
#include <cstring>

#include "drvctl/property_sets.h"
#include "res/sound_effect_resources.h"

namespace zelmora {

using namespace drvctl;

// A row's format must agree with isIntegerProperty, as snprintf is handed an int for those four
// properties and a double for the rest. Maximum and minimum must differ, since valueToPosition
// divides by their difference.
const std::array<ListenerPropertyRow, 12> ListenerPropertyTable{{
    {res::IDS_PROP_FIRST + 0, DSPROPERTY_EAXLISTENER_ENVIRONMENTSIZE, "%.2f m", 1.0f, 100.0f},
    {res::IDS_PROP_FIRST + 1, DSPROPERTY_EAXLISTENER_ENVIRONMENTDIFFUSION, "%.3f", 0.0f, 1.0f},
    {res::IDS_PROP_FIRST + 2, DSPROPERTY_EAXLISTENER_ROOM, "%d mB", -10000.0f, 0.0f},
    {res::IDS_PROP_FIRST + 3, DSPROPERTY_EAXLISTENER_ROOMHF, "%d", -10000.0f, 0.0f},
    {res::IDS_PROP_FIRST + 4, DSPROPERTY_EAXLISTENER_ROOMROLLOFFFACTOR, "%.3f", 0.0f, 10.0f},
    {res::IDS_PROP_FIRST + 5, DSPROPERTY_EAXLISTENER_AIRABSORPTIONHF, "%.3f mB/m", -100.0f, 0.0f},
    {res::IDS_PROP_FIRST + 6, DSPROPERTY_EAXLISTENER_REFLECTIONS, "%d mB", -10000.0f, 1000.0f},
    {res::IDS_PROP_FIRST + 7, DSPROPERTY_EAXLISTENER_REFLECTIONSDELAY, "%.3f s", 0.0f, 0.3f},
    {res::IDS_PROP_FIRST + 8, DSPROPERTY_EAXLISTENER_REVERB, "%d mB", -10000.0f, 2000.0f},
    {res::IDS_PROP_FIRST + 9, DSPROPERTY_EAXLISTENER_REVERBDELAY, "%.3f s", 0.0f, 0.1f},
    {res::IDS_PROP_FIRST + 10, DSPROPERTY_EAXLISTENER_DECAYTIME, "%.3f s", 0.1f, 20.0f},
    {res::IDS_PROP_FIRST + 11, DSPROPERTY_EAXLISTENER_DECAYHFRATIO, "%.3f", 0.1f, 2.0f},
}};

namespace {

// Listener property ids 2..15 address the record's fields in order, four bytes each.
std::size_t fieldOffset(std::uint32_t propertyId)
{
    // Room itself gives 0 and room HF, the next id, gives 4. An id below Room wraps round in
    // unsigned arithmetic, so the caller rejects it before using the offset.
    return (propertyId - DSPROPERTY_EAXLISTENER_ROOM) * 4;
}

// The single-precision step of the slider, widened: slightly above 1/30000, which is why the
// middle of "Room" is -4999 rather than -5000.
const double kStep = static_cast<double>(1.0f / static_cast<float>(kSliderSteps));

} // namespace

bool isIntegerProperty(std::uint32_t propertyId)
{
    return propertyId == DSPROPERTY_EAXLISTENER_ROOM || propertyId == DSPROPERTY_EAXLISTENER_ROOMHF ||
           propertyId == DSPROPERTY_EAXLISTENER_REFLECTIONS || propertyId == DSPROPERTY_EAXLISTENER_REVERB;
}

double propertyValue(std::uint32_t propertyId, const PropertyBytes& bytes)
{
    if (isIntegerProperty(propertyId)) {
        std::int32_t value = 0;
        std::memcpy(&value, bytes.data(), sizeof value);
        return value;
    }
    float value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// Cuts the field out of the encoded record and leaves the decoding to the raw-byte overload. An id
// without a field in the record yields 0.
double propertyValue(const EaxListenerProperties& record, std::uint32_t propertyId)
{
    const EaxListenerProperties::Bytes bytes = record.encode();
    PropertyBytes field{};
    const std::size_t offset = fieldOffset(propertyId);
    if (propertyId < DSPROPERTY_EAXLISTENER_ROOM || offset + field.size() > bytes.size())
        return 0;
    std::memcpy(field.data(), bytes.data() + offset, field.size());
    return propertyValue(propertyId, field);
}

int valueToPosition(const ListenerPropertyRow& row, double value)
{
    const double minimum = row.minimum;
    const double maximum = row.maximum;
    // Not clamped to the slider's range: Room at -5000 gives 5000 x 30000 / 10000 = 15000, while a
    // Room of 1000 would give 33000.
    const double position = (value - minimum) * kSliderSteps / (maximum - minimum);
    // A value the driver made up (NaN, far out of range) must not overflow the conversion.
    if (!(position > -1e9 && position < 1e9))
        return 0;
    // NaN fails both comparisons, so the negated test above catches it; whatever gets here fits an
    // int.
    return static_cast<int>(position);
}

PropertyBytes positionToValue(const ListenerPropertyRow& row, int position)
{
    const double minimum = row.minimum;
    const double maximum = row.maximum;
    // Going there and back need not return the same position: on Room, position 1 gives -9999.67,
    // stored as -9999, which valueToPosition turns into 3.
    const double value = (maximum - minimum) * position * kStep + minimum;
    PropertyBytes bytes{};
    if (isIntegerProperty(row.propertyId)) {
        const auto integer = static_cast<std::int32_t>(value);
        std::memcpy(bytes.data(), &integer, sizeof integer);
    } else {
        const auto single = static_cast<float>(value);
        std::memcpy(bytes.data(), &single, sizeof single);
    }
    return bytes;
}

std::string formatPropertyValue(const ListenerPropertyRow& row, double value)
{
    char text[64];
    if (isIntegerProperty(row.propertyId))
        std::snprintf(text, sizeof text, row.format, static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, row.format, value);
    return text;
}

// Covers the environment and the flags too, which have no row in the table. A field left out here
// could change without the Save button noticing.
bool recordsDiffer(const EaxListenerProperties& a, const EaxListenerProperties& b)
{
    return a.environment != b.environment || a.room != b.room || a.roomHF != b.roomHF ||
           a.roomRolloffFactor != b.roomRolloffFactor || a.decayTime != b.decayTime ||
           a.decayHFRatio != b.decayHFRatio || a.reflections != b.reflections ||
           a.reflectionsDelay != b.reflectionsDelay || a.reverb != b.reverb ||
           a.reverbDelay != b.reverbDelay || a.environmentSize != b.environmentSize ||
           a.environmentDiffusion != b.environmentDiffusion || a.airAbsorptionHF != b.airAbsorptionHF ||
           a.flags != b.flags;
}

} // namespace zelmora
