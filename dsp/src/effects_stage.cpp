/*
 * Polls the card's state block once per audio call and hands the outcome to the engine before it
 * processes that call's samples.
 */
#include "dsp/effects_stage.h"

namespace dsp {

EffectsStage::EffectsStage(const std::filesystem::path& runtimeDir)
    : blockFile_(cardStatePath(runtimeDir)), follower_(blockFile_)
{
}

bool EffectsStage::prepare(unsigned rate, unsigned inChannels, unsigned outChannels)
{
    // False outside 8000 to 192000 Hz or 1 to 8 channels; the engine then keeps its previous
    // format.
    return engine_.prepare(Format{rate, static_cast<int>(inChannels), static_cast<int>(outChannels)});
}

void EffectsStage::reset()
{
    engine_.reset();
}

void EffectsStage::process(const float* in, float* out, std::size_t count)
{
    CardState state;
    switch (follower_.poll(state)) {
    case ReadStatus::Ok:
        engine_.setState(state);
        break;
    case ReadStatus::NoDriver:
        // Ramps to pass-through instead of cutting over.
        engine_.setNoDriver();
        break;
    case ReadStatus::Busy:
        break; // the engine keeps the state it had
    }
    engine_.process(in, out, count);
}

} // namespace dsp
