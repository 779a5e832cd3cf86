/*
 * Holds one constant rule per low-level operation and answers two lookups: the rule for an
 * operation, and the value size for an id under that rule. An id outside a rule's ranges has no
 * size, which is how an operation refuses it.
 */
#include "low_level_table.h"

#include <array>

#include "drvctl/property_sets.h"

namespace drvctl {
namespace {

// Id 1 is the whole 56-byte record and ids 2 to 15 its 14 single fields. Id 0 has no range because
// idZeroIsNone covers it.
constexpr IdSize kListenerSizes[] = {{1, 1, 56}, {2, 15, 4}};
constexpr IdSize kKaraokeSizes[] = {{0, 1, 4}};
// Only id 0 has a size. Id 1 lies below the limit of 2 in the rules using this list, so it is
// refused by its missing size and not by that limit.
constexpr IdSize kSingleSwitchSizes[] = {{0, 0, 4}};
// Reading and writing differ: ids 0 and 3 can only be read, id 2 only written, and id 1 works both
// ways.
constexpr IdSize kCodecReadSizes[] = {{0, 0, 6}, {1, 1, 4}, {3, 3, 4}};
constexpr IdSize kCodecWriteSizes[] = {{1, 2, 4}};
// The 120 here must not exceed kLargestValue in the header.
constexpr IdSize kEqualizerSizes[] = {{0, 38, 4}, {39, 39, 120}};

constexpr std::uint32_t GET = KSPROPERTY_TYPE_GET;
constexpr std::uint32_t SET = KSPROPERTY_TYPE_SET;

// Indexed by LowLevelOperation. The trace texts are kept exactly as the rack player has always
// written them, misspellings included, because engineers grep logs for them.
const std::array<LowLevelRule, 12> kRules{{
    {DSPROPSETID_EAX20_ListenerProperties, GET, DSPROPERTY_EAXLISTENER_MAX, true, kListenerSizes, "",
     "GetEaxProperties() fail from calling DeviceIoControl()\n"},
    {DSPROPSETID_EAX20_ListenerProperties, SET, DSPROPERTY_EAXLISTENER_MAX, true, kListenerSizes,
     "SetEaxProperties() fail from calling CreateFile()\n",
     "SetEaxProperties() fail from calling- DeviceIoControl()\n"},
    {PROPSETID_Ostrel_Karaoke, GET, PROPERTY_Ostrel_KaraokMax, false, kKaraokeSizes,
     "GetKaraokProperty() fail from caliing CreateFile()\n",
     "GetKaraokProperty() fail from calling DeviceIoControl()\n"},
    {PROPSETID_Ostrel_Karaoke, SET, PROPERTY_Ostrel_KaraokMax, false, kKaraokeSizes,
     "SetKaraokProperty() fail from calling CreateFile()\n",
     "SetKaraokProperty() fail from calling DeviceIoControl()\n"},
    {PROPSETID_Ostrel_EaxOption, GET, 2, false, kSingleSwitchSizes,
     "GetOstrelEaxProperty() fail from caliing CreateFile()\n",
     "GetOstrelEaxProperty() fail from calling DeviceIoControl()\n"},
    {PROPSETID_Ostrel_EaxOption, SET, 2, false, kSingleSwitchSizes,
     "SetOstrelEaxProperty() fail from calling CreateFile()\n",
     "SetOstrelEaxProperty() fail from calling DeviceIoControl()\n"},
    {PROPSETID_Ostrel_Agc, GET, 2, false, kSingleSwitchSizes, "", ""},
    {PROPSETID_Ostrel_Agc, SET, 2, false, kSingleSwitchSizes, "", ""},
    {PROPSETID_Ostrel_Codec, GET, std::nullopt, false, kCodecReadSizes, "", ""},
    {PROPSETID_Ostrel_Codec, SET, std::nullopt, false, kCodecWriteSizes, "", ""},
    {PROPSETID_Ostrel_Equalizer, GET, std::nullopt, false, kEqualizerSizes, "", ""},
    {PROPSETID_Ostrel_Equalizer, SET, std::nullopt, false, kEqualizerSizes, "", ""},
}};

} // namespace

const LowLevelRule& lowLevelRule(LowLevelOperation op)
{
    // The enumerator is the array index, so a new or moved operation needs the same change in
    // kRules.
    return kRules[static_cast<std::size_t>(op)];
}

std::optional<std::size_t> valueSize(const LowLevelRule& rule, std::uint32_t id)
{
    for (const IdSize& range : rule.sizes) {
        // Both ends are inclusive. With the listener sizes, id 1 gives 56, id 15 gives 4 and id 16
        // gives nullopt.
        if (id >= range.first && id <= range.last)
            return range.size;
    }
    return std::nullopt;
}

} // namespace drvctl
