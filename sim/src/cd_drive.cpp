// The simulated CD drive: reading its description (strict, like the rest of a machine
// description) and the control commands that move its door and change its disc.

#include "sim/cd_drive.h"

#include <algorithm>
#include <charconv>

#include "json_locator.h"
#include "json_parse.h"
#include "platform/cd_toc.h"
#include "sim/machine.h"

namespace sim {
namespace {

using nlohmann::json;
namespace cd = platform::cd;

// A disc title is for messages; this keeps a status reply small.
constexpr std::size_t kMaxTitle = 255;

// Carries a refusal out of the nested readers, however deep, to the entry point that called them.
// It does not derive from std::exception, so readCdDriveDesc and parseCdDisc each need a catch
// clause for it; a new entry point that calls these readers needs one too.
struct Refused {
    CdDescRefusal refusal;
};

[[noreturn]] void refuse(const std::string& pointer, std::string reason)
{
    throw Refused{{pointer, std::move(reason)}};
}

// Runs before a reader looks up any member, because the lookups that follow rely on the value
// being an object. A key outside the list is refused rather than ignored, so a misspelt optional
// key such as "titel" is reported instead of silently dropped.
void checkKeys(const json& o, const std::string& p, const char* what,
               std::initializer_list<std::string_view> keys)
{
    if (!o.is_object())
        refuse(p, std::string(what) + " must be an object");
    for (const auto& [key, value] : o.items())
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            refuse(p + "/" + pointerToken(key), "unknown key \"" + key + "\" in " + what);
}

// "MM:SS:FF": two digits each, as a drive's display shows them.
std::uint32_t readLength(const json& v, const std::string& p)
{
    const char* expected = "a length \"MM:SS:FF\" (minutes, seconds 0-59, frames 0-74) expected";
    if (!v.is_string())
        refuse(p, expected);
    const auto& s = v.get_ref<const std::string&>();
    if (s.size() != 8 || s[2] != ':' || s[5] != ':')
        refuse(p, expected);
    std::uint32_t parts[3] = {};
    // The parts start at offsets 0, 3 and 6. Comparing the end with begin + 2 refuses a part with
    // only one leading digit, such as "1x", and the unsigned target makes from_chars refuse "-1".
    for (int i = 0; i < 3; ++i) {
        const char* begin = s.data() + 3 * i;
        auto [end, ec] = std::from_chars(begin, begin + 2, parts[i]);
        if (ec != std::errc() || end != begin + 2)
            refuse(p, expected);
    }
    // Minutes need no check: two digits cannot exceed 99. That also keeps the three parts small
    // enough for the 8-bit fields below.
    if (parts[1] > 59 || parts[2] >= cd::kFramesPerSecond)
        refuse(p, expected);
    // For example, "03:20:15" is 200 seconds of 75 frames plus 15, which makes 15015 frames.
    const std::uint32_t frames =
        cd::framesOf(cd::Msf{static_cast<std::uint8_t>(parts[0]), static_cast<std::uint8_t>(parts[1]),
                             static_cast<std::uint8_t>(parts[2])});
    if (frames == 0)
        refuse(p, "a track must be longer than 00:00:00");
    return frames;
}

CdDiscDesc readDisc(const json& v, const std::string& p)
{
    checkKeys(v, p, "a disc", {"title", "tracks"});
    CdDiscDesc disc;
    if (v.contains("title")) {
        const json& title = v["title"];
        if (!title.is_string())
            refuse(p + "/title", "string expected");
        if (title.get_ref<const std::string&>().size() > kMaxTitle)
            refuse(p + "/title", "longer than " + std::to_string(kMaxTitle) + " bytes");
        disc.title = title.get<std::string>();
    }
    if (!v.contains("tracks"))
        refuse(p, "a disc has no \"tracks\"");
    const json& tracks = v["tracks"];
    const std::string tp = p + "/tracks";
    if (!tracks.is_array() || tracks.empty())
        refuse(tp, "tracks must be an array of 1 to 99 lengths");
    if (tracks.size() > cd::kMaxTracks)
        refuse(tp, "more than " + std::to_string(cd::kMaxTracks) + " tracks");
    // The sum starts at the lead-in because the limit is on disc addresses, not on playing time.
    // Testing it after each track lets the refusal point at the first track that does not fit.
    std::uint64_t total = cd::kLeadIn;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::uint32_t frames = readLength(tracks[i], tp + "/" + std::to_string(i));
        total += frames;
        if (total > cd::kMaxAddress)
            refuse(tp + "/" + std::to_string(i), "the disc would be longer than 99:59:74");
        disc.trackFrames.push_back(frames);
    }
    return disc;
}

CdDriveDesc readDrive(const json& v, const std::string& p)
{
    checkKeys(v, p, "the CD drive", {"door", "disc"});
    CdDriveDesc drive;
    if (v.contains("door")) {
        const json& door = v["door"];
        // A value that is not a string compares unequal to both words, so it is refused here
        // without a type check of its own.
        if (door != "open" && door != "closed")
            refuse(p + "/door", "\"open\" or \"closed\" expected");
        drive.doorOpen = door == "open";
    }
    // An explicit null means the same as leaving the key out: the drive starts without a disc.
    // Door and disc are independent, so an open door with a disc in the drive is accepted.
    if (v.contains("disc") && !v["disc"].is_null())
        drive.disc = readDisc(v["disc"], p + "/disc");
    return drive;
}

// Track lengths go out as frame counts, not as the "MM:SS:FF" strings readDisc takes, so this
// output cannot be fed back as a disc file.
json discJson(const CdDiscDesc& disc)
{
    return {{"title", disc.title}, {"tracks", disc.trackFrames}};
}

} // namespace

std::optional<CdDriveDesc> readCdDriveDesc(const json& value, const std::string& pointer,
                                           CdDescRefusal& refusal)
{
    try {
        return readDrive(value, pointer);
    } catch (const Refused& r) {
        refusal = r.refusal;
    } catch (const std::exception& e) {
        // Other exceptions, such as those of the JSON library, carry no position, so the drive's
        // own pointer has to do.
        refusal = {pointer, e.what()};
    }
    return std::nullopt;
}

std::optional<CdDiscDesc> parseCdDisc(std::string_view text, const std::string& fileName, LoadError& error)
{
    error = LoadError{fileName, 0, {}};
    if (text.size() > kMaxDiscFileSize) {
        error.reason = "larger than " + std::to_string(kMaxDiscFileSize) + " bytes; a disc file is a few KiB";
        return std::nullopt;
    }
    const std::optional<ParsedDescription> parsed = parseDescription(text, error);
    if (!parsed)
        return std::nullopt;
    try {
        // The empty pointer is the document root, so refusals read like "/tracks/3", which the
        // locator of the same parse can look up.
        return readDisc(parsed->document, "");
    } catch (const Refused& r) {
        refuseAt(parsed->locator, r.refusal.pointer, r.refusal.reason, error);
    } catch (const std::exception& e) {
        error.reason = e.what();
    }
    return std::nullopt;
}

json CdDrive::status() const
{
    return {{"ok", true},
            {"door", state_.doorOpen ? "open" : "closed"},
            {"disc", state_.disc ? discJson(*state_.disc) : json(nullptr)},
            {"changes", changes_}};
}

json CdDrive::control(const json& command)
{
    // A command that is not an object, or has no string "op", ends up with an empty op and falls
    // through to the unknown-op reply. The branches below can therefore search the command as an
    // object.
    const auto opMember = command.is_object() ? command.find("op") : command.end();
    const std::string op =
        opMember != command.end() && opMember->is_string() ? opMember->get<std::string>() : "";
    if (op == "cd-status")
        return status();
    if (op == "cd-eject" || op == "cd-remove") {
        // A command counts as one change at most: cd-remove on a closed drive with a disc adds 1,
        // not 2. Ejecting an open drive, or removing from an open and empty one, adds nothing. The
        // test must come before the assignments that overwrite the old state.
        if (!state_.doorOpen || (op == "cd-remove" && state_.disc))
            ++changes_;
        state_.doorOpen = true;
        if (op == "cd-remove")
            state_.disc.reset();
        return status();
    }
    if (op == "cd-close") {
        if (state_.doorOpen)
            ++changes_;
        state_.doorOpen = false;
        return status();
    }
    if (op == "cd-insert") {
        const auto text = command.find("text");
        if (text == command.end() || !text->is_string())
            return {{"ok", false}, {"error", "cd-insert needs \"text\": the content of a disc file"}};
        const auto file = command.find("file");
        const std::string name =
            file != command.end() && file->is_string() ? file->get<std::string>() : "disc";
        LoadError error;
        auto disc = parseCdDisc(text->get_ref<const std::string&>(), name, error);
        if (!disc)
            return {{"ok", false}, {"error", error.message()}};
        // Reached only once the text has parsed, so a bad disc file leaves disc, door and count as
        // they were. A successful insert counts even if the same disc was already in.
        state_.disc = std::move(*disc);
        state_.doorOpen = false;
        ++changes_;
        return status();
    }
    return {{"ok", false}, {"error", "unknown op \"" + op + "\""}};
}

} // namespace sim
