/*
 * Builds a disc's table of contents and converts between frame addresses, track lengths and packed
 * track or time positions. Block addresses and track lengths are first turned into absolute frame
 * addresses, then pass through the same checks as plain starts. The lookups rely on what those
 * checks establish: at least one track, strictly rising starts, and a lead-out after the last
 * start. Input that breaks a rule gives nullopt, except in the address to track-time conversion,
 * which clamps.
 */
#include "platform/cd_toc.h"

#include <algorithm>

namespace platform::cd {

std::optional<Toc> Toc::fromStarts(std::uint32_t firstTrack, std::span<const std::uint32_t> starts,
                                   std::uint32_t leadOut)
{
    // The empty case is tested first because the lookups use the first start unasked. Two starts
    // from track 3 make track 4 the last, which must not exceed kMaxTracks.
    if (starts.empty() || firstTrack < 1 || firstTrack + starts.size() - 1 > kMaxTracks ||
        leadOut > kMaxAddress)
        return std::nullopt;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // The last track is measured against the lead-out, so a track of zero frames is refused
        // wherever it stands.
        const std::uint32_t next = i + 1 < starts.size() ? starts[i + 1] : leadOut;
        if (starts[i] >= next)
            return std::nullopt;
    }
    Toc toc;
    toc.first_ = firstTrack;
    toc.starts_.assign(starts.begin(), starts.end());
    toc.leadOut_ = leadOut;
    return toc;
}

std::optional<Toc> Toc::fromBlockAddresses(std::uint32_t firstTrack, std::span<const std::int32_t> starts,
                                           std::int32_t leadOut)
{
    auto address = [](std::int32_t lba) -> std::optional<std::uint32_t> {
        // The range is checked while the value is still signed; block 0 becomes address kLeadIn.
        if (lba < 0 || lba > static_cast<std::int32_t>(kMaxAddress - kLeadIn))
            return std::nullopt;
        return static_cast<std::uint32_t>(lba) + kLeadIn;
    };
    std::vector<std::uint32_t> addresses;
    for (std::int32_t lba : starts) {
        auto a = address(lba);
        if (!a)
            return std::nullopt;
        addresses.push_back(*a);
    }
    auto end = address(leadOut);
    if (!end)
        return std::nullopt;
    return fromStarts(firstTrack, addresses, *end);
}

std::optional<Toc> Toc::fromLengths(std::span<const std::uint32_t> frames)
{
    if (frames.size() > kMaxTracks)
        return std::nullopt;
    std::vector<std::uint32_t> starts;
    // The sum is 64 bits wide so that large lengths cannot wrap back into the valid range.
    std::uint64_t at = kLeadIn;
    for (std::uint32_t length : frames) {
        // The cap only keeps the cast in range: a capped start means the total is too large as
        // well, and the list is dropped below.
        starts.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(at, kMaxAddress + 1)));
        at += length;
    }
    if (at > kMaxAddress)
        return std::nullopt;
    return fromStarts(1, starts, static_cast<std::uint32_t>(at));
}

std::optional<std::uint32_t> Toc::trackStart(std::uint32_t track) const
{
    if (track < first_ || track > lastTrack())
        return std::nullopt;
    return starts_[track - first_];
}

std::optional<std::uint32_t> Toc::trackFrames(std::uint32_t track) const
{
    auto start = trackStart(track);
    if (!start)
        return std::nullopt;
    const std::uint32_t next = track == lastTrack() ? leadOut_ : starts_[track - first_ + 1];
    return next - *start;
}

std::optional<std::uint32_t> Toc::trackLength(std::uint32_t track) const
{
    auto frames = trackFrames(track);
    if (!frames)
        return std::nullopt;
    return pack(msfOfFrames(*frames));
}

std::optional<std::uint32_t> Toc::addressOfTmsf(std::uint32_t tmsf) const
{
    const Tmsf t = unpackTmsf(tmsf);
    auto start = trackStart(t.track);
    if (!start || t.seconds > 59 || t.frames >= kFramesPerSecond)
        return std::nullopt;
    // The offset may run past the end of its own track; only the lead-out limits it, and the
    // lead-out itself is accepted.
    const std::uint32_t address = *start + framesOf(Msf{t.minutes, t.seconds, t.frames});
    if (address > leadOut_)
        return std::nullopt;
    return address;
}

std::uint32_t Toc::tmsfOfAddress(std::uint32_t address) const
{
    address = std::clamp(address, starts_.front(), leadOut_);
    // The last start at or before the address; the lead-out counts to the last track.
    auto after = std::upper_bound(starts_.begin(), starts_.end(), address);
    // After the clamp at least one start is at or before the address, so this cannot go below 0.
    // With starts 200 and 1000, address 1000 gives index 1, offset 0.
    const auto index = static_cast<std::uint32_t>(after - starts_.begin()) - 1;
    const Msf m = msfOfFrames(address - starts_[index]);
    return pack(Tmsf{static_cast<std::uint8_t>(first_ + index), m.minutes, m.seconds, m.frames});
}

std::optional<std::uint32_t> Toc::addressOfMsf(std::uint32_t msf) const
{
    const Msf m = unpackMsf(msf);
    if (m.seconds > 59 || m.frames >= kFramesPerSecond)
        return std::nullopt;
    const std::uint32_t address = framesOf(m);
    if (address < starts_.front() || address > leadOut_)
        return std::nullopt;
    return address;
}

} // namespace platform::cd
