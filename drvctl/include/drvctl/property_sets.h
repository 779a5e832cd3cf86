#pragma once
// The driver's property sets and the ids used in each. Ids keep the names the driver's
// interface publishes.

#include <cstdint>

#include "platform/guid.h"

namespace drvctl {

// Device interfaces of the audio class; the driver's wave interface is one of them.
inline constexpr platform::Guid KSCATEGORY_AUDIO{
    0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

inline constexpr platform::Guid DSPROPSETID_EAX20_ListenerProperties{
    0x0306A6A8, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
inline constexpr platform::Guid PROPSETID_Ostrel_Karaoke{
    0x9B339460, 0x620E, 0x11D4, {0x95, 0x65, 0x6D, 0x3C, 0x0B, 0x7A, 0x1E, 0x92}};
inline constexpr platform::Guid PROPSETID_Ostrel_EaxOption{
    0x9B339461, 0x620E, 0x11D4, {0x95, 0x65, 0x6D, 0x3C, 0x0B, 0x7A, 0x1E, 0x92}};
inline constexpr platform::Guid PROPSETID_Ostrel_Agc{
    0x37C155E2, 0x0126, 0x11D5, {0xA1, 0xF2, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr platform::Guid PROPSETID_Ostrel_Codec{
    0x16EA0340, 0xEE5A, 0x11D5, {0x8E, 0xC8, 0x6D, 0x3C, 0x0B, 0x7A, 0x1E, 0x92}};
inline constexpr platform::Guid PROPSETID_Ostrel_Equalizer{
    0x99B866DA, 0xDEB4, 0x40ED, {0x92, 0xEE, 0x87, 0xE8, 0xCC, 0x9C, 0x32, 0xC7}};

// Request directions (the property request's flags).
inline constexpr std::uint32_t KSPROPERTY_TYPE_GET = 1;
inline constexpr std::uint32_t KSPROPERTY_TYPE_SET = 2;

// EAX 2.0 listener set.
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_NONE = 0;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_ALLPARAMETERS = 1;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_ROOM = 2;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_ROOMHF = 3;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_ROOMROLLOFFFACTOR = 4;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_DECAYTIME = 5;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_DECAYHFRATIO = 6;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_REFLECTIONS = 7;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_REFLECTIONSDELAY = 8;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_REVERB = 9;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_REVERBDELAY = 10;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_ENVIRONMENT = 11;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_ENVIRONMENTSIZE = 12;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_ENVIRONMENTDIFFUSION = 13;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_AIRABSORPTIONHF = 14;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_FLAGS = 15;
inline constexpr std::uint32_t DSPROPERTY_EAXLISTENER_MAX = 16;

// The flags SetEnvironment writes: every scaling bit but the decay high-frequency limit.
inline constexpr std::uint32_t kEnvironmentFlags = 0x1F;

// Karaoke set.
inline constexpr std::uint32_t PROPERTY_Ostrel_VoiceCancel = 0;
inline constexpr std::uint32_t PROPERTY_Ostrel_PitchShift = 1;
inline constexpr std::uint32_t PROPERTY_Ostrel_KaraokMax = 2;

// EAX option set.
inline constexpr std::uint32_t PROPERTY_Ostrel_EaxEnable = 0;
inline constexpr std::uint32_t PROPERTY_Ostrel_EaxOptionMax = 1;

// AGC set.
inline constexpr std::uint32_t PROPERTY_OSTREL_AGCENABLE = 0;

// Codec set.
inline constexpr std::uint32_t PROPERTY_Ostrel_CodecVendorId = 0;
inline constexpr std::uint32_t PROPERTY_Ostrel_SpeakerConfig = 1;
inline constexpr std::uint32_t PROPERTY_Ostrel_SpdifInRelock = 2;
inline constexpr std::uint32_t PROPERTY_Ostrel_SpdifInStatus = 3;

// Equalizer set: ids 0 to 38 are single values, 39 the whole record.
inline constexpr std::uint32_t PROPERTY_Ostrel_EqAllParameters = 39;

} // namespace drvctl
