// The wave format record's byte layout and the choice of output device.
#include <cstdlib>

#include "platform/card_sound.h"
#include "platform/waveout.h"

namespace platform {
namespace {

std::uint16_t get16(std::span<const std::byte> b, std::size_t at)
{
    // Low byte first, whatever the host's byte order: 0x44 0xAC reads as 0xAC44, which is 44100.
    // The caller must make sure that at + 1 is inside the span.
    return std::uint16_t(std::uint16_t(b[at]) | std::uint16_t(b[at + 1]) << 8);
}

std::uint32_t get32(std::span<const std::byte> b, std::size_t at)
{
    // The upper half is widened before the shift, so its top bit cannot land in the sign bit of a
    // promoted int.
    return std::uint32_t(get16(b, at)) | std::uint32_t(get16(b, at + 2)) << 16;
}

void put16(std::span<std::byte> b, std::size_t at, std::uint16_t v)
{
    b[at] = std::byte(v & 0xFF);
    b[at + 1] = std::byte(v >> 8);
}

void put32(std::span<std::byte> b, std::size_t at, std::uint32_t v)
{
    put16(b, at, std::uint16_t(v & 0xFFFF));
    put16(b, at + 2, std::uint16_t(v >> 16));
}

// Opens the first device and, when that fails, the second: the card's device where it may be
// missing, with the system's default behind it.
class FallbackWaveOutService final : public WaveOutService {
public:
    FallbackWaveOutService(std::unique_ptr<WaveOutService> first, std::unique_ptr<WaveOutService> second)
        : first_(std::move(first)), second_(std::move(second))
    {
    }

    Opened open(const WaveFormatExtensible& format, WaveOutCallback callback) override
    {
        // The callback is copied here, not moved, because the second service still needs it if
        // this attempt fails. Any error leads to the second try, and the caller then sees only the
        // second result.
        Opened opened = first_->open(format, callback);
        return opened.error == WaveOutError::Ok ? std::move(opened)
                                                : second_->open(format, std::move(callback));
    }

private:
    std::unique_ptr<WaveOutService> first_;
    std::unique_ptr<WaveOutService> second_;
};

// Puts off running make_ until the first open(), then keeps the service it made for later opens.
class DeferredWaveOutService final : public WaveOutService {
public:
    explicit DeferredWaveOutService(std::function<std::unique_ptr<WaveOutService>()> make)
        : make_(std::move(make))
    {
    }

    Opened open(const WaveFormatExtensible& format, WaveOutCallback callback) override
    {
        // A factory that returns null is asked again at the next open(); until it delivers, the
        // caller gets a default Opened.
        if (!made_)
            made_ = make_();
        return made_ ? made_->open(format, std::move(callback)) : Opened{};
    }

private:
    std::function<std::unique_ptr<WaveOutService>()> make_;
    std::unique_ptr<WaveOutService> made_;
};

} // namespace

WaveFormatExtensible WaveFormatExtensible::fromBytes(std::span<const std::byte, kBytes> bytes)
{
    // Fields are read at fixed offsets rather than by copying the struct, so padding and host byte
    // order play no part. Nothing is validated: the fields from offset 18 on are filled in
    // whatever formatTag and extraSize say.
    WaveFormatExtensible f;
    f.formatTag = get16(bytes, 0);
    f.channels = get16(bytes, 2);
    f.samplesPerSec = get32(bytes, 4);
    f.avgBytesPerSec = get32(bytes, 8);
    f.blockAlign = get16(bytes, 12);
    f.bitsPerSample = get16(bytes, 14);
    f.extraSize = get16(bytes, 16);
    f.validBitsPerSample = get16(bytes, 18);
    f.channelMask = get32(bytes, 20);
    std::array<std::uint8_t, 16> guid{};
    for (std::size_t i = 0; i < guid.size(); ++i)
        guid[i] = std::uint8_t(bytes[24 + i]);
    f.subFormat = Guid::fromBytes(guid);
    return f;
}

void WaveFormatExtensible::toBytes(std::span<std::byte, kBytes> bytes) const
{
    // These offsets mirror those in fromBytes and must change together with them. The GUID takes
    // the last 16 bytes, 24 to 39.
    put16(bytes, 0, formatTag);
    put16(bytes, 2, channels);
    put32(bytes, 4, samplesPerSec);
    put32(bytes, 8, avgBytesPerSec);
    put16(bytes, 12, blockAlign);
    put16(bytes, 14, bitsPerSample);
    put16(bytes, 16, extraSize);
    put16(bytes, 18, validBitsPerSample);
    put32(bytes, 20, channelMask);
    const auto guid = subFormat.bytes();
    for (std::size_t i = 0; i < guid.size(); ++i)
        bytes[24 + i] = std::byte(guid[i]);
}

std::string alsaDeviceSetting()
{
    const char* value = std::getenv("OSTREL_ALSA_DEVICE");
    return value && *value ? std::string(value) : std::string("default");
}

std::unique_ptr<WaveOutService> defaultWaveOutService()
{
    const char* named = std::getenv("OSTREL_ALSA_DEVICE");
    // A device named by the user is used alone: if it fails to open, the error reaches the caller
    // instead of sound moving to another device.
    if (named && *named)
        return makeAlsaWaveOutService(named);
    // The variable is unset or empty by now, so alsaDeviceSetting() gives "default" for the second
    // device here and for the only one below.
    if (auto card = cardAlsaDevice())
        return std::make_unique<FallbackWaveOutService>(makeAlsaWaveOutService(*card),
                                                        makeAlsaWaveOutService(alsaDeviceSetting()));
    return makeAlsaWaveOutService(alsaDeviceSetting());
}

std::unique_ptr<WaveOutService> deferredWaveOutService(std::function<std::unique_ptr<WaveOutService>()> make)
{
    return std::make_unique<DeferredWaveOutService>(std::move(make));
}

} // namespace platform
