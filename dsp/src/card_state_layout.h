/*
 * Lays typed pointers over a mapped block: header() reaches the identifying fields, the open word
 * and the sequence counter, payload() the CardState as 32-bit atomic words. The const overloads
 * serve a read-only mapping. None of them checks the header, so a reader validates it before using
 * the payload.
 */
#pragma once
// The block's bytes as both sides see them (the layout is documented in dsp/card_state_block.h).

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "dsp/card_state.h"

namespace dsp::detail {

inline constexpr std::uint32_t kBlockMagic = 0x5358424E; // "NBXS" read as little-endian bytes
inline constexpr std::size_t kBlockSize = 4096;
inline constexpr std::size_t kPayloadOffset = 64;
// 196 / 4 = 49 words; the assert below keeps a remainder from being cut off.
inline constexpr std::size_t kPayloadWords = sizeof(CardState) / 4;
static_assert(sizeof(CardState) % 4 == 0);
static_assert(kPayloadOffset + sizeof(CardState) <= kBlockSize);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the block is shared between processes");

// Four 32-bit words put generation at its natural 8-byte alignment without padding; a new field
// must come out of reserved to keep the payload at 64.
struct BlockHeader {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t payloadSize;
    std::uint32_t writerPid;
    std::uint64_t generation;
    std::atomic<std::uint32_t> open;
    std::atomic<std::uint32_t> sequence;
    std::uint32_t reserved[8];
};
static_assert(sizeof(BlockHeader) == kPayloadOffset);
static_assert(offsetof(BlockHeader, open) == 24 && offsetof(BlockHeader, sequence) == 28);

inline BlockHeader* header(void* block)
{
    return static_cast<BlockHeader*>(block);
}
inline const BlockHeader* header(const void* block)
{
    return static_cast<const BlockHeader*>(block);
}
inline std::atomic<std::uint32_t>* payload(void* block)
{
    // Offset in bytes before the cast: 64 added to a word pointer would land at byte 256.
    return reinterpret_cast<std::atomic<std::uint32_t>*>(static_cast<std::byte*>(block) + kPayloadOffset);
}
inline const std::atomic<std::uint32_t>* payload(const void* block)
{
    return reinterpret_cast<const std::atomic<std::uint32_t>*>(static_cast<const std::byte*>(block) +
                                                               kPayloadOffset);
}

} // namespace dsp::detail
