/*
 * Turns the words of a command line into an action to be run against a Session, and supplies the
 * help text and the message for a missing driver. parseCommandLine looks the first word up in
 * three tables and gives the remaining words to the parser of the matching entry. The parsers here
 * check arguments without touching the driver and return either an error message or an Action
 * holding a closure. The closures keep the checked values as copies, do the driver requests when
 * run, and return the exit code.
 */
#include "commands.h"

#include <algorithm>
#include <array>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "cd_commands.h"
#include "drvctl/equalizer.h"
#include "drvctl/hardware_status.h"
#include "drvctl/presets.h"
#include "drvctl/property_sets.h"
#include "mixer_commands.h"
#include "parse.h"
#include "platform/driver_presence.h"
#include "platform/system.h"

namespace ostrelctl {
namespace {

using Args = std::span<const std::string_view>;

// The counterpart of ready: no action and a message, where ready gives an action and an empty
// message.
Parsed fail(std::string message)
{
    return {std::nullopt, std::move(message)};
}

// `needsDriver` travels with the action. An action that uses the link must leave it true; in this
// file only the preset list passes false.
Parsed ready(std::function<int(Session&)> run, bool needsDriver = true)
{
    return {Action{needsDriver, std::move(run)}, {}};
}

// Reports and returns the exit code together, so that it can stand as the failing branch of a
// conditional expression.
int refused(Session& s, std::string_view what)
{
    s.err << "ostrelctl: the driver refused " << what << '\n';
    return kExitRefused;
}

// Lowest byte first, with negative values in two's complement: -4 becomes fc ff ff ff.
std::array<std::uint8_t, 4> wordBytes(std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

// Writes whose library operation reports nothing go through the set's own operation on the
// cached path: one and the same request, with its success visible.
bool writeEaxSwitch(Session& s, std::int32_t on)
{
    // The cached path is dereferenced without a test, so this may run only from actions that need
    // the driver.
    return s.link.SetOstrelEaxProperty(*s.link.cachedDevicePath(), drvctl::PROPERTY_Ostrel_EaxEnable,
                                       wordBytes(on));
}

std::string inQuotes(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// Lets a preset name of several words go unquoted: the arguments Concert and Hall become "Concert
// Hall".
std::string joined(Args args)
{
    std::string text;
    for (std::string_view a : args)
        text += (text.empty() ? "" : " ") + std::string(a);
    return text;
}

Parsed parseStatus(Args args)
{
    if (!args.empty())
        return fail("status: takes no arguments");
    return ready([](Session& s) {
        printStatus(s);
        // The braces make the lambda return int, the type that refused and the stored function
        // use.
        return int{kExitSuccess};
    });
}

Parsed parseEnvironment(Args args)
{
    if (args.empty())
        return fail("env: expected a preset name, none or --list");
    // Has to come before the name lookup, which would report --list as an unknown environment.
    if (args.size() == 1 && args[0] == "--list") {
        return ready(
            [](Session& s) {
                const auto& names = drvctl::presetNames();
                for (std::size_t i = 0; i < names.size(); ++i)
                    s.out << std::setw(2) << i << "  " << names[i] << '\n';
                return int{kExitSuccess};
            },
            false);
    }
    const std::string name = joined(args);
    // Tested before the presets, so "none" in any case switches processing off and leaves the
    // chosen preset unwritten.
    if (equalIgnoringCase(name, "none")) {
        return ready([](Session& s) {
            return writeEaxSwitch(s, 0) ? int{kExitSuccess} : refused(s, "switching the environment off");
        });
    }
    const auto preset = drvctl::presetIndex(name);
    if (!preset)
        return fail("env: unknown environment " + inQuotes(name) + " (see 'ostrelctl env --list')");
    // As the applet does: processing on first, then the preset; the record read back must name it.
    return ready([index = *preset](Session& s) {
        if (!writeEaxSwitch(s, 1))
            return refused(s, "switching the environment on");
        // The call's own result is not used here; the comparison with the snapshot below decides
        // between success and refusal.
        s.link.SetEnvironment(index);
        if (s.link.listenerSnapshot().environment != index)
            return refused(s, "the environment");
        return int{kExitSuccess};
    });
}

Parsed parseVoice(Args args)
{
    // A wrong number of arguments and an unreadable word both end as nullopt. `!on` below asks
    // whether a switch was read at all, so "off" is not an error; the choice itself is `*on`.
    const auto on = args.size() == 1 ? parseSwitch(args[0]) : std::nullopt;
    if (!on)
        return fail("voice: expected on or off");
    return ready([on = *on](Session& s) {
        return s.link.SetVoiceCancel(on ? 1 : 0) ? int{kExitSuccess} : refused(s, "voice cancellation");
    });
}

Parsed parseKey(Args args)
{
    // The optional keeps a shift of 0, which is valid, apart from a failed parse.
    const auto steps = args.size() == 1 ? parseInt(args[0], -4, 4) : std::nullopt;
    if (!steps)
        return fail("key: expected a key shift from -4 to +4");
    return ready([steps = *steps](Session& s) {
        // The steps are sent unscaled as a signed word. The cached path needs a present driver
        // here too.
        const bool ok = s.link.SetKaraokProperty(*s.link.cachedDevicePath(),
                                                 drvctl::PROPERTY_Ostrel_PitchShift, wordBytes(steps));
        return ok ? int{kExitSuccess} : refused(s, "the key shift");
    });
}

Parsed parseAgc(Args args)
{
    const auto on = args.size() == 1 ? parseSwitch(args[0]) : std::nullopt;
    if (!on)
        return fail("agc: expected on or off");
    return ready([on = *on](Session& s) {
        return s.link.SetAgcEnable(on ? 1 : 0) ? int{kExitSuccess} : refused(s, "automatic gain control");
    });
}

Parsed parseSpeakers(Args args)
{
    const auto channels = args.size() == 1 ? parseInt(args[0], 2, 6) : std::nullopt;
    // The range alone would let 3 and 5 through; speakerMaskFor has the last word on which counts
    // have a mask.
    const auto mask = channels ? drvctl::speakerMaskFor(*channels) : std::nullopt;
    if (!mask)
        return fail("speakers: expected 2, 4 or 6");
    return ready([mask = *mask](Session& s) {
        return s.link.SetSpeakerConfig(mask) ? int{kExitSuccess} : refused(s, "the speaker configuration");
    });
}

// Only the enable mask is written, then read back: a whole-record write would carry the gains as
// read a moment before and undo a band another program set in between.
int switchEqualizer(Session& s, bool on)
{
    if (!s.link.SetEqualizer(drvctl::kEqualizerEnableId, wordBytes(on ? drvctl::kEqualizerAllBandsOn : 0)))
        return refused(s, "the equalizer switch");
    // The buffer starts as zeros and is filled by the read below.
    std::array<std::uint8_t, 4> mask{};
    if (!s.link.GetEqualizer(drvctl::kEqualizerEnableId, mask))
        return refused(s, "reading the equalizer");
    // Any bit set counts as on, so a mask with only some bands enabled still satisfies "on", while
    // "off" needs all four bytes to be zero.
    const bool enabled = std::any_of(mask.begin(), mask.end(), [](std::uint8_t b) { return b != 0; });
    return enabled == on ? int{kExitSuccess} : refused(s, "the equalizer switch");
}

Parsed parseEqualizer(Args args)
{
    // The number of arguments picks the form: one is the switch, two are a band and its gain.
    if (args.size() == 1) {
        const auto on = parseSwitch(args[0]);
        if (!on)
            return fail("eq: expected on, off or BAND GAIN_DB");
        return ready([on = *on](Session& s) { return switchEqualizer(s, on); });
    }
    if (args.size() != 2)
        return fail("eq: expected on, off or BAND GAIN_DB");
    // The limit follows kEqualizerBands, but the message and the help table spell out 0 to 9 and
    // must be changed along with it.
    const auto band = parseInt(args[0], 0, drvctl::kEqualizerBands - 1);
    if (!band)
        return fail("eq: expected a band from 0 to 9, got " + inQuotes(args[0]));
    // The constants are in hundredths of a dB and the user types whole dB, so the limits are
    // divided by 100 here and the value is multiplied by 100 when sent: -12 goes out as -1200. The
    // message spells out its limits and has to follow the constants.
    const auto gain = parseInt(args[1], drvctl::kEqualizerMinGain / 100, drvctl::kEqualizerMaxGain / 100);
    if (!gain)
        return fail("eq: expected a gain from -12 to +12 dB, got " + inQuotes(args[1]));
    return ready([band = *band, gain = *gain](Session& s) {
        const bool ok = s.link.SetEqualizer(drvctl::equalizerGainId(band), wordBytes(gain * 100));
        return ok ? int{kExitSuccess} : refused(s, "the band gain");
    });
}

Parsed parseRelock(Args args)
{
    if (!args.empty())
        return fail("relock: takes no arguments");
    return ready(
        [](Session& s) { return s.link.RelockSpdifIn() ? int{kExitSuccess} : refused(s, "the relock"); });
}

// A name is listed twice when it has two forms to show in the help. The lookup takes the first
// match, so entries that share a name must share a parser, and that parser has to tell the forms
// apart.
const Command kCommands[] = {
    {"status", "", "show the driver's current settings", parseStatus},
    {"env", "NAME|none", "choose an environment preset (e.g. \"Concert Hall\") or none", parseEnvironment},
    {"env", "--list", "list the environment presets", parseEnvironment},
    {"voice", "on|off", "switch voice cancellation", parseVoice},
    {"key", "N", "shift the key by N steps, -4 to +4", parseKey},
    {"agc", "on|off", "switch automatic gain control", parseAgc},
    {"speakers", "2|4|6", "choose the number of speaker channels", parseSpeakers},
    {"eq", "on|off", "switch the equalizer", parseEqualizer},
    {"eq", "BAND GAIN_DB", "set one band's gain: band 0-9, gain -12 to +12 dB", parseEqualizer},
    {"relock", "", "ask the S/PDIF input to lock again", parseRelock},
};

} // namespace

std::span<const Command> commands()
{
    return kCommands;
}

Parsed parseCommandLine(std::span<const std::string_view> args)
{
    if (args.empty())
        return fail("missing command (try 'ostrelctl --help')");
    // Names are compared exactly, case included. This table is searched before the mixer and CD
    // tables, so a name repeated in a later one would never be reached.
    for (const Command& c : kCommands) {
        if (c.name == args[0])
            return c.parse(args.subspan(1));
    }
    for (const Command& c : mixerCommands()) {
        if (c.name == args[0])
            return c.parse(args.subspan(1));
    }
    // The parser's answer is final even when it is an error: a bad argument does not send the
    // search on to other entries.
    for (const Command& c : cdCommands()) {
        if (c.name == args[0])
            return c.parse(args.subspan(1));
    }
    return fail("unknown command " + inQuotes(args[0]) + " (try 'ostrelctl --help')");
}

std::string usageText()
{
    std::ostringstream text;
    text << "Usage: ostrelctl COMMAND [ARGUMENTS]\n"
            "Reads and switches the sound card driver's effects from the command line.\n\n"
            "Commands:\n";
    for (const Command& c : kCommands) {
        const std::string synopsis =
            std::string(c.name) + (c.usage.empty() ? "" : " ") + std::string(c.usage);
        // The width pads but does not cut: "speakers 2|4|6" has 14 characters and gets 6 spaces,
        // while a synopsis over 20 pushes its summary to the right. setw lasts for one item only,
        // so it is set again on each line.
        text << "  " << std::left << std::setw(20) << synopsis << "  " << c.summary << '\n';
    }
    // Same column width as above, so that the three tables read as one list; change both together.
    for (auto list : {mixerCommands(), cdCommands()}) {
        for (const Command& c : list) {
            const std::string synopsis =
                std::string(c.name) + (c.usage.empty() ? "" : " ") + std::string(c.usage);
            text << "  " << std::left << std::setw(20) << synopsis << "  " << c.summary << '\n';
        }
    }
    text << "\nOptions:\n"
            "  --help                show this help\n"
            "  --version             show the version\n";
    return text.str();
}

std::string driverNotFound()
{
    std::string text = "ostrelctl: driver not found\n";
    // The hint is added only when no driver is published in the runtime directory. Either way the
    // text ends with a line end, so callers print it as it is.
    if (!platform::driverPublished(platform::runtimeDir()))
        text += std::string(platform::kDriverNotRunningHint) + "\n";
    return text;
}

} // namespace ostrelctl
