/*
 * Thin forwards to the catalogue's factory and to the global functions of the same names, which
 * the leading :: selects. Sliders widen to size_t on the way, and StartStream turns a status of 0
 * into true.
 */
#include "tests/fuzz/FuzzEffects.h"

#include "catalogue/Catalogue.h"

namespace kilnmoor::fuzz {

std::unique_ptr<CEffect> MakeEffect(size_t nEffect)
{
    return EffectCatalogue()[nEffect].pfnCreate();
}

void SetLevel(CEffect& effect, int32_t nSlider, int32_t nLevel)
{
    ::SetLevel(effect, static_cast<size_t>(nSlider), nLevel);
}

void SetLevels(CEffect& effect, const int32_t (&anLevels)[3])
{
    ::SetLevels(effect, anLevels[0], anLevels[1], anLevels[2]);
}

bool StartStream(CEffect& effect, int32_t nSampleRate, int32_t nBits, int32_t nChannels, int32_t nFrames)
{
    return ::StartStream(effect, {nSampleRate, nBits, nChannels, nFrames}) == 0;
}

} // namespace kilnmoor::fuzz
