#pragma once
// A small linear congruential generator for the brushing and noise of the art: the pixels must
// not change between builds, so every use starts from a fixed seed.

#include <cstdint>

namespace tumbel::art {

class Grain {
public:
    explicit Grain(std::uint64_t seed) : state_(seed) {}

    // The next value in [0, 1).
    double next()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53);
    }

private:
    std::uint64_t state_;
};

} // namespace tumbel::art
