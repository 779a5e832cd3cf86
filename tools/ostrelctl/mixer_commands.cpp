/*
 * Parses and runs the commands that work on the driver's mixer. A parser only checks its arguments
 * and returns an action; the action opens the mixer itself when it runs, so a malformed command
 * line never reaches the mixer service. Listing and setting walk the lines by destination and
 * source, the switches let DriverMixer find the control, and watching stays in a poll loop that is
 * fed by a signal descriptor and the mixer's notifications.
 */
#include "mixer_commands.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ostream>

#include "drvctl/driver_mixer.h"
#include "mixer_text.h"
#include "platform/mixer.h"
#include "platform/system.h"

namespace ostrelctl {
namespace {

using Args = std::span<const std::string_view>;
// Folds ASCII letters only. The sizes are compared first because this form of std::equal takes no
// end for b and would read past a shorter one.
bool sameText(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Accepts a text only if all of it is one unsigned 32-bit decimal: "12" gives 12, while "", "-1",
// "12x" and "4294967296" give nullopt.
std::optional<std::uint32_t> number(std::string_view text)
{
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

Parsed fail(std::string message)
{
    return {std::nullopt, std::move(message)};
}

// The false is needsDriver: main then neither starts the driver link nor looks for unsaved
// settings after the run.
Parsed ready(std::function<int(Session&)> run)
{
    return {Action{false, std::move(run)}, {}};
}

// The driver's mixer, open for one command.
struct OpenMixer {
    // Must stay declared before mixer, which is built from *mixers; members are destroyed in
    // reverse order, so the service also outlives its user.
    std::unique_ptr<platform::Mixers> mixers = platform::makeRuntimeDirMixers(platform::runtimeDir());
    drvctl::DriverMixer mixer{*mixers};
};

int noMixer(Session& s)
{
    s.err << "ostrelctl: the driver's mixer was not found\n";
    return kExitNoDriver;
}

void listLine(Session& s, platform::MixerHandle& handle, const platform::MixerLine& line,
              std::string_view indent)
{
    auto controls = handle.lineControls(line.lineId);
    for (const auto& control : controls.value)
        s.out << indent << "  " << control.shortName << " [" << typeName(control.type) << ", id "
              << control.controlId << "] = " << valuesText(handle, line, control) << '\n';
}

// A mixer that cannot be queried or opened gets an "unavailable" line and the walk goes on, so the
// exit code is success as soon as one mixer exists.
int listMixers(Session& s)
{
    auto mixers = platform::makeRuntimeDirMixers(platform::runtimeDir());
    const std::uint32_t count = mixers->deviceCount();
    if (count == 0)
        return noMixer(s);
    for (std::uint32_t id = 0; id < count; ++id) {
        auto caps = mixers->capabilities(id);
        auto opened = mixers->open(id, nullptr);
        if (!caps || !opened) {
            s.out << "mixer " << id << ": unavailable\n";
            continue;
        }
        s.out << "mixer " << id << ": " << caps.value.productName << '\n';
        auto& handle = *opened.value;
        for (std::uint32_t d = 0; d < caps.value.destinations; ++d) {
            auto destination = handle.lineByDestination(d);
            if (!destination)
                continue;
            s.out << "  " << destination.value.shortName << " (" << destination.value.name << ")\n";
            listLine(s, handle, destination.value, "  ");
            for (std::uint32_t src = 0; src < destination.value.connections; ++src) {
                auto source = handle.lineBySource(d, src);
                if (!source) {
                    s.out << "    source " << src << ": unavailable\n";
                    continue;
                }
                s.out << "    " << destination.value.shortName << "/" << source.value.shortName << '\n';
                listLine(s, handle, source.value, "    ");
            }
        }
    }
    return kExitSuccess;
}

// "DEST" or "DEST/SOURCE" by short names, ignoring case.
std::optional<platform::MixerLine> findLine(platform::MixerHandle& handle, std::string_view path)
{
    // Without a slash this is npos, and substr then takes the whole path as the destination name.
    const auto slash = path.find('/');
    const std::string_view dest = path.substr(0, slash);
    // No count is needed: the first index that lineByDestination refuses ends the search.
    for (std::uint32_t d = 0;; ++d) {
        auto destination = handle.lineByDestination(d);
        if (!destination)
            return std::nullopt;
        if (!sameText(destination.value.shortName, dest))
            continue;
        if (slash == std::string_view::npos)
            return destination.value;
        for (std::uint32_t src = 0; src < destination.value.connections; ++src) {
            auto source = handle.lineBySource(d, src);
            if (source && sameText(source.value.shortName, path.substr(slash + 1)))
                return source.value;
        }
        // The first destination with a matching name decides. If the source is not under it, later
        // destinations of the same name are not tried.
        return std::nullopt;
    }
}

// Resolves the line, then the control, then the value, and writes only once all three are known,
// so a refusal on the way changes nothing in the mixer.
int setControl(Session& s, std::string path, std::string controlName, std::string valueText)
{
    OpenMixer m;
    if (!m.mixer.OpenDriverMixer(nullptr))
        return noMixer(s);
    auto& handle = *m.mixer.handle();
    auto line = findLine(handle, path);
    if (!line) {
        s.err << "ostrelctl: no line '" << path << "'\n";
        return kExitRefused;
    }
    auto controls = handle.lineControls(line->lineId);
    // Matches the short name or the type name, so "mute" finds a mute control whatever it is
    // called. The first match in the mixer's order wins, even if a later control matches by short
    // name.
    auto control = std::find_if(controls.value.begin(), controls.value.end(), [&](const auto& c) {
        return sameText(c.shortName, controlName) || sameText(typeName(c.type), controlName);
    });
    if (control == controls.value.end()) {
        s.err << "ostrelctl: no control '" << controlName << "' on '" << path << "'\n";
        return kExitRefused;
    }
    std::vector<std::uint32_t> values;
    if (control->items > 0) {
        // A selector takes the name (or number) of the item to select.
        auto texts = handle.listTexts(control->controlId, 1, control->items);
        // The number is a zero-based index and is only the fallback: an item whose name equals the
        // text replaces it below. With three items and none named "2", the text "2" picks the
        // third and values becomes 0 0 1.
        std::optional<std::uint32_t> chosen = number(valueText);
        for (std::uint32_t i = 0; texts && i < texts.value.size(); ++i)
            if (sameText(texts.value[i].name, valueText))
                chosen = i;
        // Besides refusing an unknown name, this bounds the index used on values below. If the
        // item texts could not be read, only a number can get through.
        if (!chosen || *chosen >= control->items) {
            s.err << "ostrelctl: '" << valueText << "' is not an item of " << control->shortName << '\n';
            return kExitRefused;
        }
        values.assign(control->items, 0);
        values[*chosen] = 1;
    } else if (auto v = number(valueText)) {
        values.push_back(*v);
    } else {
        s.err << "ostrelctl: '" << valueText << "' is not an unsigned number\n";
        return kExitRefused;
    }
    // One channel is passed, which fits the size of values: one flag per item for a selector, a
    // single number for a control with no items.
    auto result = handle.setValues(control->controlId, 1, control->items, values);
    if (result != platform::MixerResult::Success) {
        s.err << "ostrelctl: the mixer refused the value: " << platform::toString(result) << '\n';
        return kExitRefused;
    }
    // The values are read again from the mixer, so the line shows what it holds now and not what
    // was typed.
    s.out << path << " " << control->shortName << " = " << valuesText(handle, *line, *control) << '\n';
    return kExitSuccess;
}

// One ON/OFF switch of the driver's mixer, found as the applet finds it.
int setSwitch(Session& s, std::string_view what, std::string lineName, bool spdif, std::uint32_t value)
{
    OpenMixer m;
    if (!m.mixer.OpenDriverMixer(nullptr))
        return noMixer(s);
    auto description = drvctl::MixerControlDescription::absent();
    // lineName plays a part only for the jacks; the S/PDIF search takes no name.
    const bool found = spdif ? m.mixer.FindSpdifInControl(&description)
                             : m.mixer.FindOutputLineControl(lineName, &description);
    if (!found) {
        s.err << "ostrelctl: the driver's mixer has no " << what << " switch\n";
        return kExitRefused;
    }
    if (!m.mixer.SetControlValue(description, value)) {
        s.err << "ostrelctl: the mixer refused the " << what << " switch\n";
        return kExitRefused;
    }
    s.out << what << ": " << (value ? "on" : "off") << '\n';
    return kExitSuccess;
}

// How long `watch` waits for a driver that went away to come back, unless told otherwise.
constexpr int kDefaultWaitSeconds = 60;

// Prints the changes and carries the waiting state of the watch loop. giveUpAt is set when the
// driver is lost and cleared when it is back; the loop reads it to choose its timeout and to
// decide when to stop. The callbacks dereference session and handle, so both must be filled in
// before notifications are dispatched.
struct Printer final : platform::MixerNotificationSink {
    Session* session = nullptr;
    platform::MixerHandle* handle = nullptr;
    ControlNames names;
    int waitSeconds = kDefaultWaitSeconds;
    // While the driver is away: when to give up on it.
    std::optional<std::chrono::steady_clock::time_point> giveUpAt;

    void mixerControlChanged(const platform::MixerControlChange& change) override
    {
        // std::endl flushes, so a script reading through a pipe sees each change at once.
        session->out << names.describe(*handle, change.controlId) << std::endl;
    }

    void mixerDriverLost() override
    {
        // The steady clock keeps the deadline right when the system time is set meanwhile.
        giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
        session->err << "ostrelctl: the driver went away; waiting up to " << waitSeconds
                     << " s for it to come back" << std::endl;
    }

    void mixerDriverBack() override
    {
        giveUpAt.reset();
        names.read(*handle);
        // Changes made while it was away were never announced.
        session->err << "ostrelctl: the driver is back; watching again (changes made meanwhile are not shown)"
                     << std::endl;
    }

    // The poll timeout: none while the driver is there, what is left of the wait while it is away.
    int pollTimeout() const
    {
        // poll takes -1 as no time limit.
        if (!giveUpAt)
            return -1;
        // Rounded up because the loop takes 0 as the end of the wait: with 0.4 ms left this gives
        // 1, not 0. Past the deadline the difference is negative, which poll would read as no
        // limit, hence the floor of 0 below.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*giveUpAt - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
};

int watch(Session& s, int waitSeconds)
{
    // The signals are blocked before the mixer is opened, so that they stay pending for the
    // signalfd instead of ending the process, and so that threads started later inherit the mask.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigaddset(&interrupt, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &interrupt, nullptr);
    const int signals = ::signalfd(-1, &interrupt, SFD_CLOEXEC);
    // Declared before the OpenMixer so that it is destroyed after it: the mixer is given a pointer
    // to this sink.
    Printer printer;
    printer.session = &s;
    printer.waitSeconds = waitSeconds;
    OpenMixer m;
    if (signals < 0 || !m.mixer.OpenDriverMixer(&printer)) {
        // Either step may have failed, so the descriptor is closed only if it was made.
        if (signals >= 0)
            ::close(signals);
        return noMixer(s);
    }
    printer.handle = m.mixer.handle();
    printer.names.read(*printer.handle);
    s.out << "watching " << m.mixers->capabilities(m.mixer.mixerId()).value.productName << std::endl;
    int result = kExitSuccess;
    for (;;) {
        // Checked before polling, so with a wait of 0 the command ends on the first pass after the
        // driver is lost.
        if (printer.giveUpAt && printer.pollTimeout() == 0) {
            s.err << "ostrelctl: the driver did not come back within " << waitSeconds << " s" << std::endl;
            result = kExitNoDriver;
            break;
        }
        // Built anew on each pass, which clears revents and asks the mixer for its current
        // descriptor.
        pollfd fds[] = {{signals, POLLIN, 0}, {m.mixer.notificationFd(), POLLIN, 0}};
        // An interrupted poll leaves revents at zero, so the code falls through to another pass
        // with a newly computed timeout.
        if (::poll(fds, 2, printer.pollTimeout()) < 0 && errno != EINTR)
            break;
        // The signal comes first: an interrupt ends the command even when changes are waiting to
        // be dispatched.
        if (fds[0].revents)
            break;
        if (fds[1].revents)
            m.mixer.dispatchNotifications();
    }
    ::close(signals);
    return result;
}

Parsed parseWatch(Args args)
{
    if (args.empty())
        return ready([](Session& s) { return watch(s, kDefaultWaitSeconds); });
    // The size is tested before args[0] and args[1] are touched. The limit of one day, 86400 s,
    // also keeps the poll timeout of 86,400,000 ms within an int.
    auto seconds = args.size() == 2 && args[0] == "--wait" ? number(args[1]) : std::nullopt;
    if (!seconds || *seconds > 24 * 3600)
        return fail("usage: watch [--wait SECONDS]");
    return ready([wait = static_cast<int>(*seconds)](Session& s) { return watch(s, wait); });
}

Parsed parseMixer(Args args)
{
    if (args.empty())
        return ready(listMixers);
    // The action owns copies of the words, so it does not depend on the views still being valid
    // when it runs.
    if (args.size() == 4 && args[0] == "set")
        return ready(
            [path = std::string(args[1]), control = std::string(args[2]),
             value = std::string(args[3])](Session& s) { return setControl(s, path, control, value); });
    return fail("usage: mixer [set DEST/SOURCE CONTROL VALUE]");
}

// Gives the value the mixer switch takes, 1 or 0. The match is exact: "ON" is refused.
std::optional<std::uint32_t> onOff(std::string_view text)
{
    if (text == "on")
        return 1;
    if (text == "off")
        return 0;
    return std::nullopt;
}

Parsed parseSpdifMonitor(Args args)
{
    auto value = args.size() == 1 ? onOff(args[0]) : std::nullopt;
    if (!value)
        return fail("usage: spdif-monitor on|off");
    return ready([v = *value](Session& s) { return setSwitch(s, "S/PDIF monitor", "", true, v); });
}

Parsed parseJack(Args args)
{
    // The line-in socket becomes the rear output, the microphone socket the centre/LFE output.
    const bool lineIn = !args.empty() && args[0] == "line-in";
    const bool mic = !args.empty() && args[0] == "mic";
    const bool output = args.size() == 2 && args[1] == "output";
    const bool input = args.size() == 2 && args[1] == "input";
    // Both direction flags need exactly two arguments, so a missing or an extra word ends here
    // too.
    if (!(lineIn || mic) || !(output || input))
        return fail("usage: jack line-in|mic input|output");
    // The check above leaves the microphone as the only other case when lineIn is false: "mic
    // output" sets the switch of line "Center" to 1, "line-in input" that of "Surround" to 0.
    return ready([lineIn, output](Session& s) {
        return setSwitch(s, lineIn ? "line-in jack" : "mic jack", lineIn ? "Surround" : "Center", false,
                         output ? 1 : 0);
    });
}

// Must keep static storage, since mixerCommands() hands out a span over it. The 60 in the text for
// watch repeats kDefaultWaitSeconds and has to change with it.
const Command kMixerCommands[] = {
    {"mixer", "[set DEST/SOURCE CONTROL VALUE]",
     "list every mixer with its lines and control values, or set one control (a selector takes an item name)",
     parseMixer},
    {"spdif-monitor", "on|off", "switch the monitoring of the S/PDIF input", parseSpdifMonitor},
    {"jack", "line-in|mic input|output", "use the line-in or microphone socket as input or as speaker output",
     parseJack},
    {"watch", "[--wait SECONDS]",
     "print mixer changes until interrupted; wait up to SECONDS (60) for a driver that went away",
     parseWatch},
};

} // namespace

std::span<const Command> mixerCommands()
{
    return kMixerCommands;
}

} // namespace ostrelctl
