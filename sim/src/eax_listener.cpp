/*
 * Converts a listener record to and from its wire bytes and JSON, checks it, and adjusts its
 * fields when the environment size changes. One field table drives both conversions: its order
 * fixes the byte offsets, its names the JSON members, and std::visit on its typed member pointers
 * selects float or integer handling. Reading JSON ends with the acceptance check, but decoding
 * bytes performs none, so a decoded record may hold NaN or a bad preset index until
 * isAcceptableListener is called on it.
 */
#include "eax_listener.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <variant>

namespace sim {
namespace {

using Member =
    std::variant<std::int32_t ListenerRecord::*, float ListenerRecord::*, std::uint32_t ListenerRecord::*>;

struct Field {
    std::string_view name; // JSON member name in saved state
    Member member;
};

// Record order: field i sits at byte 4 * i.
const Field kFields[] = {
    {"room", &ListenerRecord::room},
    {"roomHF", &ListenerRecord::roomHF},
    {"roomRolloffFactor", &ListenerRecord::roomRolloffFactor},
    {"decayTime", &ListenerRecord::decayTime},
    {"decayHFRatio", &ListenerRecord::decayHFRatio},
    {"reflections", &ListenerRecord::reflections},
    {"reflectionsDelay", &ListenerRecord::reflectionsDelay},
    {"reverb", &ListenerRecord::reverb},
    {"reverbDelay", &ListenerRecord::reverbDelay},
    {"environment", &ListenerRecord::environment},
    {"environmentSize", &ListenerRecord::environmentSize},
    {"environmentDiffusion", &ListenerRecord::environmentDiffusion},
    {"airAbsorptionHF", &ListenerRecord::airAbsorptionHF},
    {"flags", &ListenerRecord::flags},
};
// Fourteen fields of four bytes make 56. This catches a field missing from the table, but not two
// entries in the wrong order.
static_assert(std::size(kFields) * 4 == kListenerRecordSize);

// Floats keep their exact bit pattern, so 1.0f gives 0x3F800000, and a signed -1 gives 0xFFFFFFFF.
std::uint32_t fieldBits(const ListenerRecord& r, const Member& m)
{
    return std::visit(
        [&](auto member) -> std::uint32_t {
            using T = std::remove_cvref_t<decltype(r.*member)>;
            if constexpr (std::is_same_v<T, float>)
                return std::bit_cast<std::uint32_t>(r.*member);
            else
                return static_cast<std::uint32_t>(r.*member);
        },
        m);
}

void setFieldBits(ListenerRecord& r, const Member& m, std::uint32_t bits)
{
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(r.*member)>;
            if constexpr (std::is_same_v<T, float>)
                r.*member = std::bit_cast<float>(bits);
            else
                r.*member = static_cast<T>(bits);
        },
        m);
}

// Flag bits that say which fields follow the environment size.
constexpr std::uint32_t kDecayTimeScales = 1u << 0;
constexpr std::uint32_t kReflectionsScale = 1u << 1;
constexpr std::uint32_t kReflectionsDelayScales = 1u << 2;
constexpr std::uint32_t kReverbScales = 1u << 3;
constexpr std::uint32_t kReverbDelayScales = 1u << 4;

float scaledClamped(float value, double scale, double low, double high)
{
    return static_cast<float>(std::clamp(static_cast<double>(value) * scale, low, high));
}

// Millibel levels move by a logarithm of the scale and are truncated towards zero.
std::int32_t levelClamped(std::int32_t level, double change, double low, double high)
{
    return static_cast<std::int32_t>(std::trunc(std::clamp(static_cast<double>(level) + change, low, high)));
}

} // namespace

std::array<std::uint8_t, kListenerRecordSize> encodeListener(const ListenerRecord& record)
{
    std::array<std::uint8_t, kListenerRecordSize> out{};
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        std::uint32_t bits = fieldBits(record, kFields[i].member);
        // Shifting puts the lowest byte first whatever the host's byte order: environment is field
        // 9, so a value of 7 is written as 7, 0, 0, 0 at bytes 36 to 39.
        for (int b = 0; b < 4; ++b)
            out[4 * i + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    return out;
}

ListenerRecord decodeListener(std::span<const std::uint8_t, kListenerRecordSize> bytes)
{
    ListenerRecord r;
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        std::uint32_t bits = 0;
        // Widened before the shift because a byte would otherwise promote to signed int, where
        // 0x80 or more shifted by 24 reaches the sign bit.
        for (int b = 0; b < 4; ++b)
            bits |= static_cast<std::uint32_t>(bytes[4 * i + b]) << (8 * b);
        setFieldBits(r, kFields[i].member, bits);
    }
    return r;
}

bool isAcceptableListener(const ListenerRecord& r)
{
    for (float f : {r.roomRolloffFactor, r.decayTime, r.decayHFRatio, r.reflectionsDelay, r.reverbDelay,
                    r.environmentSize, r.environmentDiffusion, r.airAbsorptionHF})
        if (!std::isfinite(f))
            return false;
    return r.environment < kPresetCount && r.environmentSize > 0;
}

void rescaleEnvironmentSize(ListenerRecord& r, float newSize)
{
    // A ratio needs two positive sizes, and the negated comparisons also catch NaN, for which `<=
    // 0` would be false. The new size is still stored, with the other fields left alone.
    if (newSize == r.environmentSize || !(r.environmentSize > 0) || !(newSize > 0)) {
        r.environmentSize = newSize;
        return;
    }
    const double scale = static_cast<double>(newSize) / static_cast<double>(r.environmentSize);
    const double decades = std::log10(scale);
    const std::uint32_t f = r.flags;
    if (f & kDecayTimeScales)
        r.decayTime = scaledClamped(r.decayTime, scale, 0.1, 20.0);
    // Needs both flags. Going from size 5 to 10 gives a scale of 2 and about 0.301 decades, so a
    // level of -1000 moves by about -602.06 and is stored as -1602.
    if ((f & kReflectionsScale) && (f & kReflectionsDelayScales))
        r.reflections = levelClamped(r.reflections, -2000.0 * decades, -10000, 1000);
    if (f & kReflectionsDelayScales)
        r.reflectionsDelay = scaledClamped(r.reflectionsDelay, scale, 0.0, 0.3);
    // Doubling the size lowers this level by about 602 when the decay time scales too, and by
    // about 903 when it does not.
    if (f & kReverbScales)
        r.reverb =
            levelClamped(r.reverb, -decades * ((f & kDecayTimeScales) ? 2000.0 : 3000.0), -10000, 2000);
    if (f & kReverbDelayScales)
        r.reverbDelay = scaledClamped(r.reverbDelay, scale, 0.0, 0.1);
    r.environmentSize = newSize;
}

nlohmann::json listenerToJson(const ListenerRecord& r)
{
    nlohmann::json out = nlohmann::json::object();
    for (const Field& field : kFields)
        std::visit([&](auto member) { out[std::string(field.name)] = r.*member; }, field.member);
    return out;
}

// Matching the count and finding each distinct table name rules out extra members, so no separate
// search for unknown names is needed.
std::optional<ListenerRecord> listenerFromJson(const nlohmann::json& object)
{
    if (!object.is_object() || object.size() != std::size(kFields))
        return std::nullopt;
    ListenerRecord r;
    for (const Field& field : kFields) {
        auto it = object.find(std::string(field.name));
        if (it == object.end() || !it->is_number())
            return std::nullopt;
        bool ok = std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(r.*member)>;
                if constexpr (std::is_same_v<T, float>) {
                    double d = it->template get<double>();
                    // The limit stays under the largest float, about 3.4e38, so the narrowing cast
                    // is in range.
                    if (!std::isfinite(d) || std::fabs(d) > 3.0e38)
                        return false;
                    r.*member = static_cast<float>(d);
                    return true;
                } else {
                    // A number written as 7.0 is held as floating point and refused here, while
                    // float fields take both 7 and 7.0.
                    if (!it->is_number_integer())
                        return false;
                    if (it->is_number_unsigned()) {
                        auto u = it->template get<std::uint64_t>();
                        if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                            return false;
                        r.*member = static_cast<T>(u);
                    } else {
                        auto s = it->template get<std::int64_t>();
                        // For the unsigned fields the minimum is 0, so a negative number such as
                        // -1 fails here.
                        if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                            s > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                            return false;
                        r.*member = static_cast<T>(s);
                    }
                    return true;
                }
            },
            field.member);
        if (!ok)
            return std::nullopt;
    }
    // Runs on the converted values, so besides environment 26 or size 0 it refuses a size like
    // 1e-60, which becomes 0 as a float.
    if (!isAcceptableListener(r))
        return std::nullopt;
    return r;
}

} // namespace sim
