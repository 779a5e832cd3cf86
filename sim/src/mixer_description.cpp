// Reading the "mixer" member of a machine description (format in sim/mixer_topology.h). Strict
// like the rest of the description: unknown keys, texts over the platform's lengths, counts over
// the protocol's caps and starting values outside a control's bounds are refused with the
// pointer of the value to fix.

#include <algorithm>
#include <string_view>

#include "json_locator.h"
#include "platform/mixer.h"
#include "platform/mixer_protocol.h"
#include "sim/mixer_topology.h"

namespace sim {
namespace {

using nlohmann::json;
namespace mw = platform::mixer_wire;

// Thrown by refuse() from any depth of the readers and caught only in readMixerDesc, so the
// readers can return plain values and need no error paths of their own.
struct Refused {
    MixerDescRefusal refusal;
};

[[noreturn]] void refuse(const std::string& pointer, std::string reason)
{
    throw Refused{{pointer, std::move(reason)}};
}

// One row of a table that lets a description spell a platform constant as a word; readNamed
// searches these tables linearly and compares case-sensitively.
struct Named {
    std::string_view name;
    std::uint32_t value;
};

const Named kComponentTypes[] = {
    {"dst-undefined", platform::component::kDstUndefined},
    {"dst-digital", platform::component::kDstDigital},
    {"dst-line", platform::component::kDstLine},
    {"dst-monitor", platform::component::kDstMonitor},
    {"dst-speakers", platform::component::kDstSpeakers},
    {"dst-headphones", platform::component::kDstHeadphones},
    {"dst-telephone", platform::component::kDstTelephone},
    {"dst-wavein", platform::component::kDstWaveIn},
    {"dst-voicein", platform::component::kDstVoiceIn},
    {"src-undefined", platform::component::kSrcUndefined},
    {"src-digital", platform::component::kSrcDigital},
    {"src-line", platform::component::kSrcLine},
    {"src-microphone", platform::component::kSrcMicrophone},
    {"src-synthesizer", platform::component::kSrcSynthesizer},
    {"src-compactdisc", platform::component::kSrcCompactDisc},
    {"src-telephone", platform::component::kSrcTelephone},
    {"src-pcspeaker", platform::component::kSrcPcSpeaker},
    {"src-waveout", platform::component::kSrcWaveOut},
    {"src-auxiliary", platform::component::kSrcAuxiliary},
    {"src-analog", platform::component::kSrcAnalog},
};

const Named kControlTypes[] = {
    {"boolean", platform::control_type::kBoolean},
    {"onoff", platform::control_type::kOnOff},
    {"mute", platform::control_type::kMute},
    {"mono", platform::control_type::kMono},
    {"loudness", platform::control_type::kLoudness},
    {"fader", platform::control_type::kFader},
    {"volume", platform::control_type::kVolume},
    {"bass", platform::control_type::kBass},
    {"treble", platform::control_type::kTreble},
    {"singleselect", platform::control_type::kSingleSelect},
    {"mux", platform::control_type::kMux},
    {"multipleselect", platform::control_type::kMultipleSelect},
    {"mixer", platform::control_type::kMixer},
};

// The value class is the top four bits of a control type.
constexpr std::uint32_t kClassMask = 0xF0000000;
// Controls of this class start from different defaults in readControl: a maximum and step count of
// 65535, and separate values per channel.
constexpr std::uint32_t kClassFader = 0x50000000;
// Controls of this class must list items, and no other class may; readControl enforces both
// directions.
constexpr std::uint32_t kClassList = 0x70000000;

// Accepts 0 to 0xFFFFFFFF, as a JSON integer or as hex text. The length limit of 10 is "0x" plus
// eight digits, which is exactly 32 bits, so the stoul result always fits the cast. Negative
// numbers, fractions and all other types fall through to the refusal at the end.
std::uint32_t readUnsigned(const json& v, const std::string& p)
{
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 0xFFFFFFFFu)
        return static_cast<std::uint32_t>(v.get<std::uint64_t>());
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s.size() >= 3 && s.size() <= 10 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
            s.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos)
            return static_cast<std::uint32_t>(std::stoul(s.substr(2), nullptr, 16));
    }
    refuse(p, "unsigned 32-bit integer or \"0x...\" string expected");
}

// Looks a word up in the table first, then falls back to readUnsigned, so a type missing from the
// table can still be given as a number or as "0x..." text. That numeric value is not checked
// against the table.
std::uint32_t readNamed(const json& v, const std::string& p, std::span<const Named> table, const char* what)
{
    if (v.is_string()) {
        for (const Named& entry : table)
            if (entry.name == v.get_ref<const std::string&>())
                return entry.value;
        // Text without the hex prefix was meant as a name, so it gets a message quoting the word
        // instead of the one about integers.
        if (v.get_ref<const std::string&>().rfind("0x", 0) != 0)
            refuse(p, "unknown " + std::string(what) + " \"" + v.get<std::string>() + "\"");
    }
    return readUnsigned(v, p);
}

// The limit counts bytes, not characters, so a name with multi-byte UTF-8 characters reaches it
// sooner. A text of exactly max bytes is accepted.
std::string readText(const json& v, const std::string& p, std::size_t max)
{
    if (!v.is_string())
        refuse(p, "string expected");
    const auto& s = v.get_ref<const std::string&>();
    if (s.size() > max)
        refuse(p, "longer than " + std::to_string(max) + " bytes");
    return s;
}

bool readBool(const json& v, const std::string& p)
{
    if (!v.is_boolean())
        refuse(p, "true or false expected");
    return v.get<bool>();
}

// Returns the same array it was given, so the result is valid only as long as the caller's
// document. The size is checked before any element is read.
const json& arrayOf(const json& v, const std::string& p, std::size_t max, const char* what)
{
    if (!v.is_array())
        refuse(p, std::string(what) + " must be an array");
    if (v.size() > max)
        refuse(p, "more than " + std::to_string(max) + " " + what);
    return v;
}

// Callers run this before looking up members, since it also proves that the value is an object.
// The refused key comes from the author's text and may contain "/" or "~", so it is escaped before
// it joins the pointer.
void checkKeys(const json& o, const std::string& p, const char* what,
               std::initializer_list<std::string_view> keys)
{
    if (!o.is_object())
        refuse(p, std::string(what) + " must be an object");
    for (const auto& [key, value] : o.items())
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            refuse(p + "/" + pointerToken(key), "unknown key \"" + key + "\" in " + what);
}

// Appends the key unescaped, so it suits only fixed key names without "/" or "~".
std::string member(const std::string& p, std::string_view key)
{
    return p + "/" + std::string(key);
}

// Reads one control in dependency order: the type sets the defaults, the optional members override
// them, and only then can the number of starting values and their bounds be known. The channel
// count comes from the line that owns the control.
MixerControlDesc readControl(const json& o, const std::string& p, std::uint32_t channels)
{
    checkKeys(o, p, "a control",
              {"type", "shortName", "name", "minimum", "maximum", "steps", "uniform", "items", "value"});
    if (!o.contains("type"))
        refuse(p, "a control has no \"type\"");
    MixerControlDesc c;
    c.type = readNamed(o["type"], member(p, "type"), kControlTypes, "control type");
    const std::uint32_t cls = c.type & kClassMask;
    // These defaults must be set before the members below are read, otherwise they would overwrite
    // what the description says.
    if (cls == kClassFader) {
        c.uniform = false;
        c.maximum = 65535;
        c.steps = 65535;
    }
    if (o.contains("shortName"))
        c.shortName = readText(o["shortName"], member(p, "shortName"), platform::kMaxShortName);
    if (o.contains("name"))
        c.name = readText(o["name"], member(p, "name"), platform::kMaxLineName);
    if (o.contains("minimum"))
        c.minimum = readUnsigned(o["minimum"], member(p, "minimum"));
    if (o.contains("maximum"))
        c.maximum = readUnsigned(o["maximum"], member(p, "maximum"));
    if (o.contains("steps"))
        c.steps = readUnsigned(o["steps"], member(p, "steps"));
    if (o.contains("uniform"))
        c.uniform = readBool(o["uniform"], member(p, "uniform"));
    // Checked even when only one bound was given: a fader with "minimum" 70000 and no "maximum" is
    // refused, because 70000 is above the default 65535.
    if (c.minimum > c.maximum)
        refuse(p, "minimum above maximum");
    if (o.contains("items")) {
        if (cls != kClassList)
            refuse(member(p, "items"), "only selector controls have list items");
        const json& items = arrayOf(o["items"], member(p, "items"), mw::kMaxItems, "items");
        for (std::size_t i = 0; i < items.size(); ++i)
            c.items.push_back(
                readText(items[i], member(p, "items") + "/" + std::to_string(i), platform::kMaxLineName));
    }
    // Catches both a missing "items" member and an empty array.
    if (cls == kClassList && c.items.empty())
        refuse(p, "a selector control needs \"items\"");

    // Depends on uniform and items, so it has to follow both. Without a "value" member, every
    // entry keeps the minimum, which is within bounds by definition.
    const std::size_t count = valueCount(c, channels);
    c.initial.assign(count, c.minimum);
    if (o.contains("value")) {
        const std::string vp = member(p, "value");
        const json& v = o["value"];
        // An array must give every value, ordered by channel and then by item; a two-channel,
        // non-uniform selector with three items needs six. A single number is copied to all of
        // them.
        if (v.is_array()) {
            if (v.size() != count)
                refuse(vp, std::to_string(count) + " values expected (channel by channel, item by item)");
            for (std::size_t i = 0; i < count; ++i)
                c.initial[i] = readUnsigned(v[i], vp + "/" + std::to_string(i));
        } else {
            std::fill(c.initial.begin(), c.initial.end(), readUnsigned(v, vp));
        }
        // Covers both forms of "value". The pointer names the whole member rather than the array
        // element, so the message quotes the offending number.
        for (std::uint32_t x : c.initial)
            if (x < c.minimum || x > c.maximum)
                refuse(vp, "value " + std::to_string(x) + " outside " + std::to_string(c.minimum) + ".." +
                               std::to_string(c.maximum));
    }
    return c;
}

// Reads the members that sources and destinations share. For a destination the caller has already
// checked the keys, against a list that allows "sources" but not "unreadable"; checking here as
// well would refuse its "sources".
MixerLineDesc readLine(const json& o, const std::string& p, bool source)
{
    if (source)
        checkKeys(o, p, "a source",
                  {"shortName", "name", "componentType", "channels", "controls", "unreadable"});
    MixerLineDesc l;
    if (o.contains("shortName"))
        l.shortName = readText(o["shortName"], member(p, "shortName"), platform::kMaxShortName);
    if (o.contains("name"))
        l.name = readText(o["name"], member(p, "name"), platform::kMaxLineName);
    if (o.contains("componentType"))
        l.componentType =
            readNamed(o["componentType"], member(p, "componentType"), kComponentTypes, "component type");
    // Must be read before the controls, whose starting values are counted per channel.
    if (o.contains("channels")) {
        l.channels = readUnsigned(o["channels"], member(p, "channels"));
        if (l.channels < 1 || l.channels > mw::kMaxChannels)
            refuse(member(p, "channels"), "1 to " + std::to_string(mw::kMaxChannels) + " channels");
    }
    if (o.contains("unreadable"))
        l.unreadable = readBool(o["unreadable"], member(p, "unreadable"));
    if (o.contains("controls")) {
        const std::string cp = member(p, "controls");
        const json& controls = arrayOf(o["controls"], cp, mw::kMaxControlsPerLine, "controls");
        for (std::size_t i = 0; i < controls.size(); ++i)
            l.controls.push_back(readControl(controls[i], cp + "/" + std::to_string(i), l.channels));
    }
    return l;
}

// Builds the whole mixer, keeping destinations and sources in the order they are listed. Any
// refusal below it abandons the partly built result.
MixerDesc readMixer(const json& o, const std::string& p)
{
    checkKeys(o, p, "a mixer", {"productName", "destinations"});
    if (!o.contains("productName"))
        refuse(p, "a mixer has no \"productName\"");
    MixerDesc m;
    m.productName = readText(o["productName"], member(p, "productName"), platform::kMaxProductName);
    // Destinations are optional; a mixer without them is valid and has no lines.
    if (!o.contains("destinations"))
        return m;
    const std::string dp = member(p, "destinations");
    const json& destinations = arrayOf(o["destinations"], dp, mw::kMaxDestinations, "destinations");
    for (std::size_t d = 0; d < destinations.size(); ++d) {
        const std::string one = dp + "/" + std::to_string(d);
        const json& v = destinations[d];
        // Has to come before readLine, which relies on the value being an object when it reads a
        // destination.
        checkKeys(v, one, "a destination",
                  {"shortName", "name", "componentType", "channels", "controls", "sources"});
        MixerDestinationDesc destination;
        destination.line = readLine(v, one, false);
        if (v.contains("sources")) {
            const std::string sp = member(one, "sources");
            const json& sources = arrayOf(v["sources"], sp, mw::kMaxSources, "sources");
            for (std::size_t s = 0; s < sources.size(); ++s)
                destination.sources.push_back(readLine(sources[s], sp + "/" + std::to_string(s), true));
        }
        m.destinations.push_back(std::move(destination));
    }
    return m;
}

} // namespace

// One value per channel, or a single one when uniform, times the number of items. A control
// without items counts as having one: a stereo fader that is not uniform has 2 * 1 = 2 values, a
// uniform switch has 1.
std::size_t valueCount(const MixerControlDesc& control, std::uint32_t channels)
{
    return (control.uniform ? 1 : channels) * std::max<std::size_t>(control.items.size(), 1);
}

// Turns the readers' exceptions into an empty result with refusal filled in; on success refusal is
// left untouched.
std::optional<MixerDesc> readMixerDesc(const json& value, const std::string& pointer,
                                       MixerDescRefusal& refusal)
{
    try {
        return readMixer(value, pointer);
    } catch (const Refused& r) {
        refusal = r.refusal;
    } catch (const std::exception& e) {
        // An exception other than a refusal carries no position, so the error points at the mixer
        // as a whole.
        refusal = {pointer, e.what()};
    }
    return std::nullopt;
}

} // namespace sim
