#include "effects/LowPassFilter.h"

void CLowPassFilter::Reset()
{
    for (int32_t c = 0; c < 2; ++c) {
        m_aWriteIndex[c] = 0;
        for (CMovingSum<RING_LENGTH>& stage : m_aStage[c])
            stage.Reset();
    }
}

void CLowPassFilter::ProcessSample()
{
    const int32_t c = m_nChannel;
    CMovingSum<RING_LENGTH>* const aStage = m_aStage[c];

    // The slot after the one written held the value of 159 samples ago.
    const int32_t nWrite = m_aWriteIndex[c];
    const int32_t nOldest = nWrite + 1 == RING_LENGTH ? 0 : nWrite + 1;
    m_aWriteIndex[c] = nOldest;

    const int32_t nSum0 = aStage[0].Push(m_nSample, nWrite, nOldest);
    const int32_t nSum1 = aStage[1].Push(nSum0, nWrite, nOldest);
    const int32_t nSum2 = aStage[2].Push(nSum1 / DIVISOR, nWrite, nOldest);
    const int32_t nSum3 = aStage[3].Push(nSum2, nWrite, nOldest);
    m_nSample = nSum3 / DIVISOR;
}
