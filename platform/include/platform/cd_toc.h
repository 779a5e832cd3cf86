#pragma once
// The table of contents of an audio CD and the arithmetic between its points: absolute frame
// addresses (MSF addressing, in which the first track of a pressed disc starts at 2 seconds,
// frame 150), TMSF points and MSF track lengths. Shared by the real and the simulated drive.
//
// A track's length runs from its start to the next track's start, the last one to the
// lead-out, as a drive's table of contents gives them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/cd_time.h"

namespace platform::cd {

// A disc holds at most 99 tracks; addresses beyond 99:59:74 do not exist on one.
inline constexpr std::uint32_t kMaxTracks = 99;
inline constexpr std::uint32_t kMaxAddress = 99 * kFramesPerMinute + 59 * kFramesPerSecond + 74;
// What an address is when written as a logical block address (LBA 0 = address 00:02:00).
inline constexpr std::uint32_t kLeadIn = 2 * kFramesPerSecond;

class Toc {
public:
    // Tracks `firstTrack`, `firstTrack` + 1, ... starting at the given addresses, the disc ending
    // at `leadOut`. nullopt unless there is at least one track, the numbers stay within 1..99,
    // the starts strictly increase and every address lies within the disc.
    static std::optional<Toc> fromStarts(std::uint32_t firstTrack, std::span<const std::uint32_t> starts,
                                         std::uint32_t leadOut);
    // The same from a drive's logical block addresses (its table of contents read in LBA form).
    static std::optional<Toc> fromBlockAddresses(std::uint32_t firstTrack,
                                                 std::span<const std::int32_t> starts, std::int32_t leadOut);
    // Tracks 1, 2, ... of the given lengths in frames, back to back from 00:02:00.
    static std::optional<Toc> fromLengths(std::span<const std::uint32_t> frames);

    std::uint32_t firstTrack() const { return first_; }
    std::uint32_t lastTrack() const { return first_ + static_cast<std::uint32_t>(starts_.size()) - 1; }
    std::uint32_t trackCount() const { return static_cast<std::uint32_t>(starts_.size()); }
    std::uint32_t leadOut() const { return leadOut_; }
    std::span<const std::uint32_t> starts() const { return starts_; }

    std::optional<std::uint32_t> trackStart(std::uint32_t track) const;
    std::optional<std::uint32_t> trackFrames(std::uint32_t track) const;
    // MSF length of `track`.
    std::optional<std::uint32_t> trackLength(std::uint32_t track) const;

    // The address of a TMSF point: the start of its track plus its time. nullopt for a track not
    // on the disc or a point past the lead-out.
    std::optional<std::uint32_t> addressOfTmsf(std::uint32_t tmsf) const;
    // The TMSF point of an address within the disc: the track it falls in and the time since
    // that track's start. The lead-out itself is the end of the last track.
    std::uint32_t tmsfOfAddress(std::uint32_t address) const;

    // The same conversions for MSF addresses.
    std::optional<std::uint32_t> addressOfMsf(std::uint32_t msf) const;
    static std::uint32_t msfOfAddress(std::uint32_t address) { return pack(msfOfFrames(address)); }

    friend bool operator==(const Toc&, const Toc&) = default;

private:
    std::uint32_t first_ = 1;
    std::vector<std::uint32_t> starts_;
    std::uint32_t leadOut_ = 0;
};

} // namespace platform::cd
