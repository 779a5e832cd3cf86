/*
 * Asks a probe for each listed PCI id in turn and stores the first one confirmed, with its type
 * name, in the registry. run() drives this: on Win9x it exits successfully before touching probe
 * or registry; elsewhere it identifies, then records, and reports a failed record on err and in
 * the exit code. A null probe is no error: identification then ends at the UNKNOWN entry, which is
 * recorded like the others.
 */
#include "identify.h"

#include <array>

#include "iovex/probe.h"
#include "platform/message_text.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace fendic {

bool queryPciId(iovex::Probe& probe, std::uint32_t candidate, std::uint32_t& answer)
{
    std::array<std::uint8_t, 4> input{};
    // Low byte first: 0x24158086 is sent as 86 80 15 24.
    for (int i = 0; i < 4; ++i)
        input[i] = static_cast<std::uint8_t>(candidate >> (8 * i));
    std::array<std::uint8_t, 4> output{};
    auto reply = probe.deviceControl(iovex::kQueryPciIdCode, input, output);
    if (reply.status != iovex::Status::Success || reply.bytesReturned != 4)
        return false;
    answer = std::uint32_t(output[0]) | std::uint32_t(output[1]) << 8 | std::uint32_t(output[2]) << 16 |
             std::uint32_t(output[3]) << 24;
    return true;
}

const Chipset& identifyChipset(iovex::Probe* probe)
{
    std::size_t i = 0;
    for (; i < kCandidateCount; ++i) {
        std::uint32_t answer = 0;
        // A failed query leaves answer at 0, which matches no candidate, so the return value needs
        // no check.
        if (probe)
            queryPciId(*probe, kChipsets[i].pciId, answer);
        // Only the candidate's own id counts: a query for an absent id may answer 0 or the id
        // of a function found by an earlier query.
        if (answer == kChipsets[i].pciId)
            break;
    }
    // With no match, i equals kCandidateCount, the index of the UNKNOWN entry.
    return kChipsets[i];
}

bool recordChipset(platform::Registry& registry, const Chipset& chipset)
{
    auto key = registry.createKey(platform::Hive::LocalMachine, kMakerKey);
    if (!key)
        return false;
    bool ok = key->setDword("DeviceID", chipset.pciId) == platform::RegStatus::Ok;
    // The write stands before && ok so that it is tried even when the first one failed.
    ok = key->setString("ChipsetType", chipset.type) == platform::RegStatus::Ok && ok;
    return ok;
}

int run(const std::filesystem::path& pciRoot, std::ostream& err)
{
    if (platform::osVersion().family == platform::OsFamily::Win9x)
        return exitOk;
    auto probe = iovex::loadProbe(pciRoot);
    const Chipset& chipset = identifyChipset(probe.get());
    platform::Registry registry;
    // Nothing is shown to the user, but whoever ran the tool learns that the record is missing.
    auto fail = [&](std::string_view reason) {
        err << "fendic: cannot record the controller in the registry database "
            << platform::quoteForMessage((platform::systemRoot() / "registry.db").string()) << ": " << reason
            << '\n';
        return exitRegistryFailure;
    };
    if (!registry.isOpen())
        return fail(platform::describe(registry.openStatus()));
    if (!recordChipset(registry, chipset))
        return fail("writing to it failed");
    return exitOk;
}

} // namespace fendic
