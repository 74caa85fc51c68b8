#pragma once

// How the targets make an effect of the catalogue, set its sliders and start
// it on a stream of samples, in one place, so that the targets follow the
// engine when the way it starts effects changes.

#include "engine/Effect.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kilnmoor::fuzz {

// The effect at catalogue position nEffect, below EFFECT_COUNT.
std::unique_ptr<CEffect> MakeEffect(size_t nEffect);

// Slider nSlider (0 to 2) at nLevel, 0 (bottom) to 100 (top), as the command
// line and the page take it.
void SetLevel(CEffect& effect, int32_t nSlider, int32_t nLevel);
void SetLevels(CEffect& effect, const int32_t (&anLevels)[3]);

// Sets up a stream of nFrames frames as a render does; false when the effect
// refuses the format.
bool StartStream(CEffect& effect, int32_t nSampleRate, int32_t nBits, int32_t nChannels, int32_t nFrames);

} // namespace kilnmoor::fuzz
