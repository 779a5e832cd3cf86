#include "cd_commands.h"

#include <iomanip>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/cd_time.h"
#include "platform/control_channel.h"
#include "platform/outside_file.h"
#include "platform/system.h"

namespace ostrelctl {
namespace {

using Args = std::span<const std::string_view>;
using nlohmann::json;
namespace cd = platform::cd;

// The driver refuses larger disc files; reading one byte more tells such a file apart.
constexpr std::size_t kMaxDiscFile = 8 * 1024;

Parsed fail(std::string message)
{
    return {std::nullopt, std::move(message)};
}

Parsed ready(std::function<int(Session&)> run)
{
    return {Action{false, std::move(run)}, {}};
}

std::string msfText(std::uint64_t frames)
{
    const cd::Msf m =
        cd::msfOfFrames(static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, 0xFFFFFFFF)));
    std::ostringstream text;
    text << std::setfill('0') << std::setw(2) << int{m.minutes} << ':' << std::setw(2) << int{m.seconds}
         << ':' << std::setw(2) << int{m.frames};
    return text.str();
}

void printDrive(Session& s, const json& state)
{
    s.out << "door " << state.value("door", "?") << '\n';
    const auto disc = state.find("disc");
    if (disc == state.end() || !disc->is_object()) {
        s.out << "no disc\n";
        return;
    }
    const auto tracks = disc->value("tracks", json::array());
    std::uint64_t total = 0;
    for (const json& t : tracks)
        total += t.is_number_unsigned() ? t.get<std::uint64_t>() : 0;
    const std::string title = disc->value("title", "");
    s.out << "disc" << (title.empty() ? "" : " \"" + title + "\"") << ": " << tracks.size() << " tracks, "
          << msfText(total) << '\n';
    std::size_t number = 1;
    for (const json& t : tracks)
        s.out << "  track " << std::setw(2) << number++ << "  "
              << msfText(t.is_number_unsigned() ? t.get<std::uint64_t>() : 0) << '\n';
}

bool isUtf8(const std::string& text)
{
    try {
        (void)json(text).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

// Sends one drive command and shows the drive as the driver then reports it. A file name that is
// not UTF-8 goes with replacement characters: the driver only names it in its messages.
int send(Session& s, const json& command)
{
    const auto line = platform::controlExchange(platform::runtimeDir(),
                                                command.dump(-1, ' ', false, json::error_handler_t::replace));
    if (!line) {
        s.err << driverNotFound();
        return kExitNoDriver;
    }
    const json reply = json::parse(*line, nullptr, false);
    if (!reply.is_object()) {
        s.err << "ostrelctl: the driver's answer is not understood\n";
        return kExitRefused;
    }
    if (reply.value("ok", false) != true) {
        const auto error = reply.find("error");
        s.err << "ostrelctl: "
              << (error != reply.end() && error->is_string() ? error->get<std::string>() : "refused") << '\n';
        return kExitRefused;
    }
    printDrive(s, reply);
    return kExitSuccess;
}

// Reads the disc file here, so that a file that cannot be a disc is refused before the drive is
// touched and the disc in it stays.
Parsed parseInsert(const std::string& file)
{
    std::string text;
    if (const std::error_code error = platform::readRegularFile(file, kMaxDiscFile, text)) {
        std::string reason = platform::outsideFileError(error, kMaxDiscFile);
        if (error == std::errc::file_too_large)
            reason += "; a disc file is a few KiB";
        return fail(file + ": " + reason);
    }
    // The text travels inside a JSON command, which holds only UTF-8; a disc file is JSON, which
    // is UTF-8 too.
    if (!isUtf8(text))
        return fail(file + ": not UTF-8 text; a disc file is JSON");
    return ready([file, text](Session& s) {
        return send(s, {{"op", "cd-insert"}, {"file", file}, {"text", text}});
    });
}

Parsed parseCd(Args args)
{
    if (args.size() == 1) {
        for (std::string_view op : {"status", "eject", "close", "remove"})
            if (args[0] == op)
                return ready([op](Session& s) { return send(s, {{"op", "cd-" + std::string(op)}}); });
    }
    if (args.size() == 2 && args[0] == "insert")
        return parseInsert(std::string(args[1]));
    return fail("cd: expected status, eject, close, remove or insert DISC.json");
}

const Command kCdCommands[] = {
    {"cd", "status|eject|close|remove|insert DISC.json",
     "the simulated CD drive: show it, open or close its door, take the disc out or put one in", parseCd},
};

} // namespace

std::span<const Command> cdCommands()
{
    return kCdCommands;
}

} // namespace ostrelctl
