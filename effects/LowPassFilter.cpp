#include "effects/LowPassFilter.h"

void CLowPassFilter::Reset()
{
    for (int32_t c = 0; c < CHANNEL_SLOTS; ++c) {
        m_aPosition[c].Reset();
        for (CMovingSum<RING_LENGTH>& stage : m_aStage[c])
            stage.Reset();
    }
}

void CLowPassFilter::ProcessSample()
{
    const int32_t c = m_nChannel;
    CMovingSum<RING_LENGTH>* const aStage = m_aStage[c];

    // The channel's position moves on every sample of the channel; the slot
    // after the one written holds the value of 159 samples ago.
    const int32_t nWrite = m_aPosition[c].Slot();
    const int32_t nOldest = m_aPosition[c].Advance();

    const int32_t nSum0 = aStage[0].Push(m_nSample, nWrite, nOldest);
    const int32_t nSum1 = aStage[1].Push(nSum0, nWrite, nOldest);
    const int32_t nSum2 = aStage[2].Push(nSum1 / DIVISOR, nWrite, nOldest);
    const int32_t nSum3 = aStage[3].Push(nSum2, nWrite, nOldest);
    m_nSample = nSum3 / DIVISOR;
}
