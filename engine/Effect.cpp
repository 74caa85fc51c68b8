/*
 * Supplies what an effect inherits when it overrides nothing, the slider arithmetic and the start
 * of a stream, where the stream fields are filled before Prepare, Update and Reset so that all
 * three can read them.
 */
#include "engine/Effect.h"

#include "engine/SampleLoop.h"

uint32_t CEffect::Prepare()
{
    return 0;
}

void CEffect::Update() {}

void CEffect::Reset() {}

uint32_t CEffect::Finish()
{
    return 0;
}

void CEffect::ProcessBlock(const CSampleBlock& block)
{
    ProcessBlockWith(*this, block, [](CEffect& effect) { effect.ProcessSample(); });
}

double ParamFromPosition(int32_t nPos, int32_t nRange)
{
    // Multiplied as a double before the division, so fractions survive: position 25 of 100 gives
    // 375 / 100 = 3.75, and the parameter is 12.25.
    const double dScaled = static_cast<double>(nPos) * 15.0;
    const double dFraction = dScaled / static_cast<double>(nRange);
    return 16.0 - dFraction;
}

void CEffect::SetParam1(int32_t nPos, int32_t nRange)
{
    m_dParam1 = ParamFromPosition(nPos, nRange);
}

void CEffect::SetParam2(int32_t nPos, int32_t nRange)
{
    m_dParam2 = ParamFromPosition(nPos, nRange);
}

void CEffect::SetParam3(int32_t nPos, int32_t nRange)
{
    m_dParam3 = ParamFromPosition(nPos, nRange);
}

uint32_t StartStream(CEffect& effect, const CStreamFormat& format)
{
    effect.m_nSampleRate = format.nSampleRate;
    effect.m_nBits = format.nBits;
    effect.m_nChannels = format.nChannels;
    effect.m_nFrames = format.nFrames;
    // A failed Prepare returns before Update and Reset can touch buffers it did not obtain.
    if (const uint32_t nId = effect.Prepare())
        return nId;
    RestartStream(effect);
    return 0;
}

void RestartStream(CEffect& effect)
{
    effect.Update();
    effect.Reset();
    effect.m_nChannel = 0;
}
