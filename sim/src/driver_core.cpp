/*
 * Answers decoded device, mixer and control requests by running them against the shared models
 * under mutex_. After each change the same tail runs: effect line changes are gathered into
 * mixerChanges_ for the server to fetch, the card state is published if it differs, and the state
 * writer is told when something needs saving. The writer later calls back into stateSnapshot() on
 * its own thread, which takes mutex_ again. So nothing that waits for the writer may run with
 * mutex_ held, and commands armed as triggers run only after the lock is released.
 */
#include "driver_core.h"

#include <iostream>

#include "platform/device_node.h"
#include "platform/devices.h"
#include "platform/safe_file.h"
#include "state_file.h"

namespace sim {
namespace {

namespace wire = platform::wire;

// A state file is a few KiB; anything far larger is not one of ours.
constexpr std::size_t kMaxStateFileSize = 1024 * 1024;
// A state file that is refused is kept under its name with this added.
constexpr const char* kSetAsideSuffix = ".corrupt";
// How long the state writer lets changes gather before it writes them. Long enough that a dragged
// slider or a burst of requests is one write; short enough that little is lost when the process
// is killed without being asked to stop (an orderly stop writes everything).
constexpr std::chrono::milliseconds kStateSettle{250};

std::vector<std::uint8_t> statusOnly(std::uint32_t status)
{
    return wire::encodeReply(status, {});
}

} // namespace

// model_ is declared before mixer_, so it is already built when mixer_ receives a reference to it.
// Keep that member order.
DriverCore::DriverCore(const Machine& machine, const ServerOptions& options)
    : machine_(machine), options_(options), model_(machine), mixer_(machine, model_)
{
    if (!options_.requestLogFile.empty() && !log_.openFile(options_.requestLogFile))
        report("cannot open the request log " + options_.requestLogFile.string() +
               "; logging in memory only");
    // Both callbacks capture this and can run on the writer's thread. stateWriter_ is declared
    // after the mutexes and models they use, so it is destroyed before them.
    if (!options_.stateFile.empty())
        stateWriter_ = std::make_unique<StateWriter>(
            options_.stateFile, [this] { return stateSnapshot(); },
            [this](std::string_view message) { report(message); }, kStateSettle);
}

// Call without mutex_ held: a pending save needs that mutex in stateSnapshot(), and waiting for it
// here would never end.
void DriverCore::flushState()
{
    if (stateWriter_)
        stateWriter_->flush();
}

// Has a mutex of its own because property() and loadState() report while they hold mutex_, which
// cannot be locked twice. The options' callback runs under reportMutex_, so it must not call
// report() itself.
void DriverCore::report(std::string_view message)
{
    std::lock_guard lock(reportMutex_);
    if (options_.report)
        options_.report(message);
    else
        std::cerr << "nubrexd: " << message << '\n';
}

void DriverCore::loadState()
{
    if (options_.stateFile.empty())
        return;
    // We hold the runtime directory's lock: a temporary of the state file can only be what a
    // killed server left behind.
    platform::removeStaleTemporaries(options_.stateFile);
    std::string error;
    auto text = readWholeFile(options_.stateFile, kMaxStateFileSize, error);
    // No text with an empty error is passed over in silence, and the model keeps the state it was
    // built with. Only a read that gives a reason is reported and set aside.
    if (!text) {
        if (!error.empty())
            setStateFileAside(error + "; starting from the machine description");
        return;
    }
    // With exceptions turned off, malformed text yields a discarded value. That is not an object,
    // so it skips both steps below and ends in the !loaded report.
    auto state = nlohmann::json::parse(*text, nullptr, false);
    std::lock_guard lock(mutex_);
    bool loaded = false;
    nlohmann::json mixers;
    // The mixer part is cut out first, so the model is handed the state without the "mixers" key
    // that stateSnapshot() adds.
    if (state.is_object() && state.contains("mixers")) {
        mixers = std::move(state["mixers"]);
        state.erase("mixers");
    }
    if (!state.is_discarded()) {
        // An exception while reading counts as a refusal, so a file with unexpected types cannot
        // stop the start.
        try {
            loaded = model_.loadState(state);
        } catch (const std::exception&) {
            loaded = false;
        }
    }
    // Mixer values are restored only with the rest of the state they were saved with.
    if (loaded && !mixer_.empty() && !mixers.is_null() && !mixer_.loadState(mixers))
        setStateFileAside("ignoring the mixer values in " + options_.stateFile.string() +
                          ": they do not fit this machine's mixers");
    if (!loaded)
        setStateFileAside("ignoring the state file " + options_.stateFile.string() +
                          ": it is not a saved state of this machine; starting from the machine description");
    // The effect lines now show the loaded state; no client is there yet to be told.
    std::vector<MixerChange> unheard;
    // Collecting the changes into a local list and dropping it keeps the first takeMixerChanges()
    // from announcing the loaded values as news.
    mixer_.takeEffectLineChanges(unheard);
}

void DriverCore::setStateFileAside(const std::string& why)
{
    // The next save would overwrite the file; a copy under another name keeps what it held for
    // whoever wants to look at it or repair it.
    const std::string aside = options_.stateFile.string() + kSetAsideSuffix;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as a
    // link and is renamed. The error_code overload reports failure through the type instead of
    // throwing.
    const auto type = std::filesystem::symlink_status(options_.stateFile, ec).type();
    // A directory, for example, stays where it is; only a regular file or a link is moved.
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::symlink) {
        report(why + " (left in place: it is not a file)");
        return;
    }
    if (auto error = platform::setAside(options_.stateFile, kSetAsideSuffix))
        report(why + " (it could not be set aside as " + aside + ": " + error.message() + ")");
    else
        report(why + " (set aside as " + aside + ")");
}

// Runs without mutex_, for the same reason as flushState(). "ok" says the command was understood,
// while "saved" carries the outcome, so a failed save still answers "ok": true.
nlohmann::json DriverCore::saveStatus()
{
    if (!stateWriter_)
        return {{"ok", true}, {"saved", true}, {"persistent", false}}; // nothing to save, nothing failed
    // Flushing first makes lastFailure() speak for the changes still waiting, not just for an
    // earlier save.
    stateWriter_->flush();
    if (auto failure = stateWriter_->lastFailure())
        return {{"ok", true}, {"saved", false}, {"error", *failure}};
    return {{"ok", true}, {"saved", true}};
}

std::vector<std::uint8_t> DriverCore::handleDeviceRequest(std::size_t device, std::string& reference,
                                                          const wire::Request& request)
{
    switch (static_cast<wire::Kind>(request.header.kind)) {
    case wire::Kind::Open:
        return statusOnly(open(device, reference, request.input));
    case wire::Kind::DeviceControl:
        if (request.header.code == platform::kIoctlKsProperty)
            return property(device, reference, request);
        return statusOnly(platform::kStatusInvalidDeviceRequest);
    }
    // Kinds this driver does not offer (yet): the connection stays usable.
    return statusOnly(platform::kStatusInvalidDeviceRequest);
}

// The input bytes are the path itself, with the length taken from the span and no terminator
// expected. On a match the connection gets the machine's own spelling of the path, not the
// client's; without one, reference keeps its old value. A device index out of range throws from
// at().
std::uint32_t DriverCore::open(std::size_t device, std::string& reference,
                               std::span<const std::uint8_t> input)
{
    std::string_view wanted(reinterpret_cast<const char*>(input.data()), input.size());
    for (const auto& iface : machine_.devices.at(device).interfaces) {
        if (platform::sameInterfacePath(iface.reference, wanted)) {
            reference = iface.reference;
            return platform::kStatusSuccess;
        }
    }
    return platform::kStatusNotFound;
}

std::vector<std::uint8_t> DriverCore::property(std::size_t device, const std::string& reference,
                                               const wire::Request& request)
{
    // A request that does not decode, or whose flags are neither get nor set, is answered before
    // the model sees it. It leaves no log entry and fires no trigger.
    auto ks = wire::KsProperty::decode(request.input);
    if (!ks || (ks->flags != wire::kKsPropertyGet && ks->flags != wire::kKsPropertySet))
        return statusOnly(platform::kStatusInvalidParameter);

    // The model reads a set's value from this copy and writes a get's answer into it, so the
    // request stays as received for the log.
    std::vector<std::uint8_t> value(request.output.begin(), request.output.end());
    std::uint32_t returned = 0;
    std::uint32_t status = 0;
    {
        // This block must close before fireTriggers(), which locks mutex_ again.
        std::lock_guard lock(mutex_);
        try {
            status = model_.handleProperty(device, ks->set, ks->id, ks->flags, value, returned);
        } catch (const std::exception& e) {
            report(std::string("property request failed inside the driver model: ") + e.what());
            status = platform::kStatusInvalidDeviceRequest;
            returned = 0;
        }
        // The effect lines show the properties: their listeners hear a write that moved them.
        mixer_.takeEffectLineChanges(mixerChanges_);
        persistIfDirty();
    }
    // first() requires a count within the buffer. If the model reported 10 bytes for a 4-byte
    // buffer, this would cut it to 4.
    returned = std::min<std::uint32_t>(returned, static_cast<std::uint32_t>(value.size()));
    auto bytes = std::span<const std::uint8_t>(value).first(returned);

    LoggedRequest entry;
    entry.device = device;
    entry.interface = reference;
    entry.set = ks->set;
    entry.id = ks->id;
    entry.direction = ks->flags == wire::kKsPropertyGet ? Direction::Get : Direction::Set;
    entry.size = static_cast<std::uint32_t>(request.output.size());
    // A set is logged with the bytes the client sent, a get with the bytes it receives.
    if (entry.direction == Direction::Set)
        entry.value.assign(request.output.begin(), request.output.end());
    else
        entry.value.assign(bytes.begin(), bytes.end());
    entry.status = status;
    log_.append(std::move(entry));
    // Uses ks->set because entry has been moved from. Status and answer bytes are already fixed,
    // so a command run here cannot alter this reply.
    fireTriggers(ks->set);

    return wire::encodeReply(status, bytes);
}

// Called from modelControl() with mutex_ held, which is what guards triggers_. Several commands
// may be armed for one set; they run in the order they were added.
nlohmann::json DriverCore::armTrigger(const nlohmann::json& command)
{
    auto set = command.contains("set") && command["set"].is_string()
                   ? platform::Guid::parse(command["set"].get<std::string>())
                   : std::nullopt;
    if (!set || !command.contains("then") || !command["then"].is_object())
        return {{"ok", false}, {"error", "after-request needs \"set\" (a GUID) and \"then\" (a command)"}};
    triggers_.push_back({*set, command["then"]});
    return {{"ok", true}};
}

// Works in two steps: due commands are moved out of the list under the lock, then run without it,
// since modelControl() takes mutex_ itself. A command that arms another trigger adds it after the
// scan, so that one waits for a later request. The replies are dropped.
void DriverCore::fireTriggers(const platform::Guid& set)
{
    std::vector<nlohmann::json> due;
    {
        std::lock_guard lock(mutex_);
        for (auto it = triggers_.begin(); it != triggers_.end();) {
            if (it->set == set) {
                due.push_back(std::move(it->then));
                it = triggers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& command : due)
        modelControl(command);
}

std::vector<std::uint8_t> DriverCore::handleMixerRequest(std::size_t device, MixerSession& session,
                                                         const wire::Request& request)
{
    std::lock_guard lock(mutex_);
    auto reply = mixerService_.handle(device, session, request, mixerChanges_);
    mixer_.takeEffectLineChanges(mixerChanges_);
    persistIfDirty();
    return reply;
}

std::vector<MixerChange> DriverCore::takeMixerChanges()
{
    std::lock_guard lock(mutex_);
    // Leaves an empty list behind, so each change is handed out once.
    return std::exchange(mixerChanges_, {});
}

nlohmann::json DriverCore::modelControl(const nlohmann::json& command)
{
    // Answered before the lock is taken, because saveStatus() waits for a writer that may need
    // mutex_.
    if (command.is_object() && command.value("op", nlohmann::json()) == "save-status")
        return saveStatus();
    std::lock_guard lock(mutex_);
    nlohmann::json reply;
    try {
        // A missing or non-string "op" becomes an empty string and goes to model_.control(), which
        // decides the answer.
        const std::string op = command.is_object() && command.contains("op") && command["op"].is_string()
                                   ? command["op"].get<std::string>()
                                   : std::string();
        if (op == "after-request")
            reply = armTrigger(command);
        else if (op.starts_with("mixer-"))
            reply = mixer_.control(command, mixerChanges_);
        else
            reply = model_.control(command);
    } catch (const std::exception& e) {
        reply = {{"ok", false}, {"error", e.what()}};
    }
    // Runs after an exception too, so whatever a failed command had already changed is still
    // announced and saved.
    mixer_.takeEffectLineChanges(mixerChanges_);
    persistIfDirty();
    return reply;
}

// Any earlier writer is dropped before a new one is created. publishedCardState_ starts as the
// state the block is created with, so the next publishCardState() writes only if something has
// moved since.
void DriverCore::openCardState(const std::filesystem::path& runtimeDir)
{
    std::lock_guard lock(mutex_);
    cardStateWriter_.reset();
    publishedCardState_ = model_.cardState();
    std::error_code error;
    cardStateWriter_ =
        dsp::CardStateWriter::create(dsp::cardStatePath(runtimeDir), publishedCardState_, error);
    if (!cardStateWriter_)
        report("cannot publish the card state in " + runtimeDir.string() + ": " + error.message() +
               "; sound through the card's effects stays dry");
}

void DriverCore::closeCardState()
{
    std::lock_guard lock(mutex_);
    cardStateWriter_.reset();
}

// Expects mutex_ to be held. The comparison saves a publish after requests that leave the effects
// alone, such as plain reads.
void DriverCore::publishCardState()
{
    if (!cardStateWriter_)
        return;
    const dsp::CardState now = model_.cardState();
    if (now == publishedCardState_)
        return;
    cardStateWriter_->publish(now);
    publishedCardState_ = now;
}

void DriverCore::persistIfDirty()
{
    publishCardState();
    // Both flags are fetched before they are combined. Calling takeDirty() inside the || would
    // skip the mixer's whenever the model was dirty, leaving it set for a later call.
    const bool modelDirty = model_.takeDirty();
    const bool mixerDirty = mixer_.takeDirty();
    if ((modelDirty || mixerDirty) && stateWriter_)
        stateWriter_->markChanged();
}

// Takes the model and mixer values under one lock, so the file never mixes values from before and
// after a request.
std::string DriverCore::stateSnapshot()
{
    std::lock_guard lock(mutex_);
    nlohmann::json state = model_.saveState();
    if (!mixer_.empty())
        state["mixers"] = mixer_.saveState();
    return state.dump(2) + "\n";
}

} // namespace sim
