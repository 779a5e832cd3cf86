// The deferred wave output: the real service is made on the first open, once, and every open
// reaches it.
#include <gtest/gtest.h>

#include "platform/waveout.h"

namespace {

// Answers every open with a fixed error and counts them; the count outlives the service.
class CountingService final : public platform::WaveOutService {
public:
    explicit CountingService(int& opens) : opens_(opens) {}
    Opened open(const platform::WaveFormatExtensible&, platform::WaveOutCallback) override
    {
        ++opens_;
        return {platform::WaveOutError::Allocated, nullptr};
    }

private:
    int& opens_;
};

TEST(DeferredWaveOutTest, MakesTheServiceOnTheFirstOpenOnlyAndPassesEveryOpenOn)
{
    int made = 0;
    int opens = 0;
    auto service = platform::deferredWaveOutService([&] {
        ++made;
        return std::make_unique<CountingService>(opens);
    });
    EXPECT_EQ(made, 0) << "nothing is chosen before a sound plays";

    const platform::WaveFormatExtensible format{};
    EXPECT_EQ(service->open(format, {}).error, platform::WaveOutError::Allocated);
    EXPECT_EQ(service->open(format, {}).error, platform::WaveOutError::Allocated);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(opens, 2);
}

} // namespace
