#include "tests/fuzz/FuzzEffects.h"

#include "catalogue/Catalogue.h"

namespace kilnmoor::fuzz {

namespace {

constexpr int32_t SLIDER_RANGE = 100;

} // namespace

std::unique_ptr<CEffect> MakeEffect(size_t nEffect)
{
    return std::unique_ptr<CEffect>(EffectCatalogue()[nEffect].pfnCreate());
}

void SetLevel(CEffect& effect, int32_t nSlider, int32_t nLevel)
{
    // A slider's position counts from the top.
    const int32_t nPos = SLIDER_RANGE - nLevel;
    if (nSlider == 0)
        effect.SetParam1(nPos, SLIDER_RANGE);
    else if (nSlider == 1)
        effect.SetParam2(nPos, SLIDER_RANGE);
    else
        effect.SetParam3(nPos, SLIDER_RANGE);
}

void SetLevels(CEffect& effect, const int32_t (&anLevels)[3])
{
    for (int32_t nSlider = 0; nSlider < 3; ++nSlider)
        SetLevel(effect, nSlider, anLevels[nSlider]);
}

bool StartStream(CEffect& effect, int32_t nSampleRate, int32_t nBits, int32_t nChannels, int32_t nFrames)
{
    effect.m_nSampleRate = nSampleRate;
    effect.m_nBits = nBits;
    effect.m_nChannels = nChannels;
    effect.m_nFrames = nFrames;
    if (effect.Prepare() != 0)
        return false;
    effect.Update();
    effect.Reset();
    effect.m_nChannel = 0;
    return true;
}

} // namespace kilnmoor::fuzz
