/*
 * Polls the card state before each block, passes any news to the engine, then processes the frames
 * in place.
 */
#include "effects_stage.h"

namespace nubrex {

// blockFile_ is declared before follower_, so the path is already built when the follower is
// constructed from it; keep that order.
EffectsStage::EffectsStage(const std::filesystem::path& runtimeDir)
    : blockFile_(dsp::cardStatePath(runtimeDir)), follower_(blockFile_)
{
}

bool EffectsStage::prepare(unsigned rate, unsigned channels)
{
    const int n = static_cast<int>(channels);
    return engine_.prepare(dsp::Format{rate, n, n});
}

void EffectsStage::reset()
{
    engine_.reset();
}

void EffectsStage::process(float* frames, std::size_t count)
{
    dsp::CardState state;
    switch (follower_.poll(state)) {
    case dsp::ReadStatus::Ok:
        engine_.setState(state);
        break;
    case dsp::ReadStatus::NoDriver:
        engine_.setNoDriver();
        break;
    case dsp::ReadStatus::Busy:
        break; // the engine keeps the state it had
    }
    engine_.process(frames, frames, count);
}

} // namespace nubrex
