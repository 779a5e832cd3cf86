// The control channel: changes "from outside" the driver that tests (and the daemon's control
// socket) make, and a way to look at the whole state. Every command is a JSON object with "op"
// and, where it concerns one device, "device" (index, default 0). Replies carry "ok" and, on
// failure, "error".
//
//   get-state                                  state: the persistent state, spdif: status words
//   spdif-status   value: N                    the S/PDIF status word becomes N at once
//   spdif-lock     rate: 44100|48000|32000     the input locks to a signal at that rate; with
//                  [noCopy: bool]              noCopy the signal carries the no-copy flag; with
//                  [when: "now"|"relock"]      "relock" it locks only on the next relock request
//                                              (the user's "Auto Lock"), before that it is unchanged
//   spdif-unlock                               the signal goes away (status 0, relock changes nothing)
//   set-property   set: "{GUID}", id: N,       one write request as a program would send it;
//                  value: int32 | [bytes]      status: the driver's answer
//   get-property   set, id, size: N            one read request; value: [bytes]

#include <limits>

#include "driver_state.h"
#include "platform/devices.h"
#include "sim/property_sets.h"

namespace sim {
namespace {

using nlohmann::json;

constexpr std::uint32_t kSpdifLocked = 1u << 30;
constexpr std::uint32_t kSpdifNoCopy = 1u << 1;
constexpr int kSpdifRateShift = 24;
// No property is larger than the equalizer record; this only bounds what a command may ask for.
constexpr std::size_t kMaxValueBytes = 4096;

json failure(std::string message)
{
    return json{{"ok", false}, {"error", std::move(message)}};
}

std::optional<std::uint32_t> rateCode(const json& rate)
{
    if (!rate.is_number_integer())
        return std::nullopt;
    switch (rate.get<std::int64_t>()) {
    case 44100:
        return 0;
    case 48000:
        return 2;
    case 32000:
        return 3;
    default:
        return std::nullopt;
    }
}

// A non-negative integer, whether the JSON holds it as signed or unsigned.
std::optional<std::uint64_t> nonNegative(const json& v)
{
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return std::nullopt;
}

std::optional<std::uint32_t> uint32Of(const json& v)
{
    auto x = nonNegative(v);
    if (!x || *x > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*x);
}

// The request's value buffer from "value": a 32-bit integer (4 bytes, signed or unsigned) or an
// array of bytes.
std::optional<std::vector<std::uint8_t>> valueBytes(const json& v)
{
    std::vector<std::uint8_t> bytes;
    if (v.is_number_integer()) {
        std::uint32_t word = 0;
        if (auto u = uint32Of(v))
            word = *u;
        else if (!v.is_number_unsigned() && v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min())
            word = static_cast<std::uint32_t>(static_cast<std::int32_t>(v.get<std::int64_t>()));
        else
            return std::nullopt;
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
        return bytes;
    }
    if (!v.is_array() || v.size() > kMaxValueBytes)
        return std::nullopt;
    for (const json& b : v) {
        auto x = nonNegative(b);
        if (!x || *x > 0xFF)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*x));
    }
    return bytes;
}

} // namespace

json DriverModel::control(const json& command)
{
    if (!command.is_object() || !command.contains("op") || !command["op"].is_string())
        return failure("a command is an object with a string \"op\"");
    const std::string op = command["op"].get<std::string>();

    std::size_t device = 0;
    if (command.contains("device")) {
        const json& d = command["device"];
        auto index = nonNegative(d);
        if (!index || *index >= impl_->devices.size())
            return failure("no such device");
        device = static_cast<std::size_t>(*index);
    } else if (impl_->devices.empty() && op != "get-state") {
        return failure("this machine has no devices");
    }

    if (op == "get-state") {
        json spdif = json::array();
        for (const DeviceState& s : impl_->devices)
            spdif.push_back(s.spdifStatus);
        return json{{"ok", true}, {"state", saveState()}, {"spdif", spdif}};
    }

    DeviceState& state = impl_->devices[device];
    if (op == "spdif-status") {
        auto value = command.contains("value") ? uint32Of(command["value"]) : std::nullopt;
        if (!value)
            return failure("spdif-status needs a 32-bit unsigned \"value\"");
        state.spdifStatus = *value;
        return json{{"ok", true}, {"status", state.spdifStatus}};
    }
    if (op == "spdif-lock") {
        auto code = command.contains("rate") ? rateCode(command["rate"]) : std::nullopt;
        if (!code)
            return failure("spdif-lock needs \"rate\": 44100, 48000 or 32000");
        bool noCopy = command.value("noCopy", false);
        std::string when = command.contains("when") && command["when"].is_string()
                               ? command["when"].get<std::string>()
                               : "now";
        std::uint32_t word = kSpdifLocked | *code << kSpdifRateShift | (noCopy ? kSpdifNoCopy : 0);
        if (when == "now")
            state.spdifStatus = word;
        else if (when != "relock")
            return failure("\"when\" is \"now\" or \"relock\"");
        state.spdifLockedStatus = word;
        return json{{"ok", true}, {"status", state.spdifStatus}};
    }
    if (op == "spdif-unlock") {
        state.spdifStatus = 0;
        state.spdifLockedStatus.reset();
        return json{{"ok", true}, {"status", 0}};
    }
    if (op == "set-property" || op == "get-property") {
        auto set = command.contains("set") && command["set"].is_string()
                       ? platform::Guid::parse(command["set"].get<std::string>())
                       : std::nullopt;
        auto id = command.contains("id") ? uint32Of(command["id"]) : std::nullopt;
        if (!set || !id)
            return failure(op + " needs \"set\" (a GUID) and \"id\"");
        std::vector<std::uint8_t> buffer;
        if (op == "set-property") {
            auto bytes = command.contains("value") ? valueBytes(command["value"]) : std::nullopt;
            if (!bytes)
                return failure("set-property needs \"value\": a 32-bit integer or an array of bytes");
            buffer = std::move(*bytes);
        } else {
            auto size = command.contains("size") ? uint32Of(command["size"]) : std::nullopt;
            if (!size || *size > kMaxValueBytes)
                return failure("get-property needs \"size\" (bytes, at most 4096)");
            buffer.resize(*size);
        }
        std::uint32_t returned = 0;
        std::uint32_t status = handleProperty(
            device, *set, *id, op == "set-property" ? kPropertyWrite : kPropertyRead, buffer, returned);
        json reply{{"ok", status == platform::kStatusSuccess}, {"status", status}};
        if (status != platform::kStatusSuccess)
            reply["error"] = "the driver refused the request";
        else if (op == "get-property")
            reply["value"] = std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + returned);
        return reply;
    }
    return failure("unknown op \"" + op + "\"");
}

} // namespace sim
