#pragma once
// The equalizer record: 120 bytes, 30 little-endian signed 32-bit values. Value 0 is the band
// enable mask; band 0 has a gain and a frequency, bands 1 to 9 a gain, a frequency and a third
// value that is passed through unchanged. Gains are in 1/100 dB.

#include <array>
#include <cstdint>
#include <span>

namespace drvctl {

inline constexpr int kEqualizerBands = 10;
inline constexpr std::int32_t kEqualizerAllBandsOn = 0x3FF;
inline constexpr std::int32_t kEqualizerMinGain = -1200;
inline constexpr std::int32_t kEqualizerMaxGain = 1200;

// The single-value id of the band enable mask (record value 0): switching the equalizer through it
// leaves every gain as it is at that moment.
inline constexpr std::uint32_t kEqualizerEnableId = 0;

// The single-value id that writes one band's gain: 1 for band 0, 4 * band for bands 1 to 9.
constexpr std::uint32_t equalizerGainId(int band)
{
    return band == 0 ? 1u : 4u * static_cast<std::uint32_t>(band);
}

struct EqualizerRecord {
    static constexpr std::size_t kSize = 120;
    using Bytes = std::array<std::uint8_t, kSize>;

    std::array<std::int32_t, 30> values{};

    bool enabled() const { return values[0] != 0; }
    std::int32_t gain(int band) const { return values[gainIndex(band)]; }
    std::int32_t frequency(int band) const { return values[gainIndex(band) + 1]; }
    void setEnabled(bool on) { values[0] = on ? kEqualizerAllBandsOn : 0; }
    void setGain(int band, std::int32_t gain) { values[gainIndex(band)] = gain; }

    Bytes encode() const;
    static EqualizerRecord decode(std::span<const std::uint8_t, kSize> bytes);

    friend bool operator==(const EqualizerRecord&, const EqualizerRecord&) = default;

private:
    // Band 0 has no third value, so its gain sits at 1; band k's at 3k.
    static constexpr std::size_t gainIndex(int band)
    {
        return band == 0 ? 1 : 3 * static_cast<std::size_t>(band);
    }
};

} // namespace drvctl
