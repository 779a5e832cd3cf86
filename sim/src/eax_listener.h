#pragma once
// The EAX 2.0 listener record as the simulated driver keeps it: the 14 fields of the 56-byte wire
// record, the published presets, and what writing the environment or its size does to the rest.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sim {

struct ListenerRecord {
    std::int32_t room = 0;
    std::int32_t roomHF = 0;
    float roomRolloffFactor = 0;
    float decayTime = 0;
    float decayHFRatio = 0;
    std::int32_t reflections = 0;
    float reflectionsDelay = 0;
    std::int32_t reverb = 0;
    float reverbDelay = 0;
    std::uint32_t environment = 0;
    float environmentSize = 0;
    float environmentDiffusion = 0;
    float airAbsorptionHF = 0;
    std::uint32_t flags = 0;

    friend bool operator==(const ListenerRecord&, const ListenerRecord&) = default;
};

inline constexpr std::size_t kListenerRecordSize = 56;
inline constexpr std::uint32_t kPresetCount = 26;

// Little-endian wire form, field by field in record order.
std::array<std::uint8_t, kListenerRecordSize> encodeListener(const ListenerRecord& record);
ListenerRecord decodeListener(std::span<const std::uint8_t, kListenerRecordSize> bytes);

// A record the driver accepts: every float finite, the environment a preset index and a size
// above zero (the size divides when it is rescaled). Values outside the editor's ranges are
// otherwise kept as written.
bool isAcceptableListener(const ListenerRecord& record);

// The published preset `index` (0..25), flags included; nullopt for any other index.
std::optional<ListenerRecord> presetRecord(std::uint32_t index);
std::string_view presetName(std::uint32_t index);

// Stores `newSize` as the environment size, rescaling the fields that the record's flags say scale
// with it when it differs from the current size (each result clamped to its field's range).
void rescaleEnvironmentSize(ListenerRecord& record, float newSize);

// JSON object with one member per field; fromJson refuses missing, extra or mistyped members
// and unacceptable records.
nlohmann::json listenerToJson(const ListenerRecord& record);
std::optional<ListenerRecord> listenerFromJson(const nlohmann::json& object);

} // namespace sim
