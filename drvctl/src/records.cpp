// Encoding of the listener and equalizer records, field by field in little-endian order so the
// bytes are the same whatever the host.
#include "byte_order.h"
#include "drvctl/equalizer.h"
#include "drvctl/listener.h"

namespace drvctl {

// Offsets are written out by hand and must agree with decode and with the struct's layout asserts.
// Each field takes four bytes, so the last one, at 52, ends exactly at 56.
EaxListenerProperties::Bytes EaxListenerProperties::encode() const
{
    Bytes b{};
    std::uint8_t* p = b.data();
    // A room of -1000 is stored as 18 FC FF FF.
    le::putInt(p + 0, room);
    le::putInt(p + 4, roomHF);
    le::putFloat(p + 8, roomRolloffFactor);
    le::putFloat(p + 12, decayTime);
    le::putFloat(p + 16, decayHFRatio);
    le::putInt(p + 20, reflections);
    le::putFloat(p + 24, reflectionsDelay);
    le::putInt(p + 28, reverb);
    le::putFloat(p + 32, reverbDelay);
    le::put32(p + 36, environment);
    le::putFloat(p + 40, environmentSize);
    le::putFloat(p + 44, environmentDiffusion);
    le::putFloat(p + 48, airAbsorptionHF);
    le::put32(p + 52, flags);
    return b;
}

// The span's fixed length makes the size part of the type, so no read here can run past the end.
// Values are taken as they come, with no range check.
EaxListenerProperties EaxListenerProperties::decode(std::span<const std::uint8_t, kSize> bytes)
{
    const std::uint8_t* p = bytes.data();
    EaxListenerProperties r;
    r.room = le::getInt(p + 0);
    r.roomHF = le::getInt(p + 4);
    r.roomRolloffFactor = le::getFloat(p + 8);
    r.decayTime = le::getFloat(p + 12);
    r.decayHFRatio = le::getFloat(p + 16);
    r.reflections = le::getInt(p + 20);
    r.reflectionsDelay = le::getFloat(p + 24);
    r.reverb = le::getInt(p + 28);
    r.reverbDelay = le::getFloat(p + 32);
    r.environment = le::get32(p + 36);
    r.environmentSize = le::getFloat(p + 40);
    r.environmentDiffusion = le::getFloat(p + 44);
    r.airAbsorptionHF = le::getFloat(p + 48);
    r.flags = le::get32(p + 52);
    return r;
}

EqualizerRecord::Bytes EqualizerRecord::encode() const
{
    Bytes b{};
    // Value i sits at byte 4 * i, so value 2 starts at byte 8. Decode uses the same rule, and the
    // order of values is therefore part of the format.
    for (std::size_t i = 0; i < values.size(); ++i)
        le::putInt(b.data() + 4 * i, values[i]);
    return b;
}

EqualizerRecord EqualizerRecord::decode(std::span<const std::uint8_t, kSize> bytes)
{
    EqualizerRecord r;
    for (std::size_t i = 0; i < r.values.size(); ++i)
        r.values[i] = le::getInt(bytes.data() + 4 * i);
    return r;
}

} // namespace drvctl
