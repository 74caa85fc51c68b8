#include "effects/BandPassFilter.h"

#include <algorithm>

namespace {

constexpr int32_t RING_LENGTH = 128; // above the largest window; a power of two, so the wrap is a mask
constexpr int32_t RING_MASK = RING_LENGTH - 1;
constexpr int32_t RING_COUNT = 8;
constexpr int32_t GAIN_SHIFT = 8; // G counts in 1/256

// The running sums of every stage and channel, [stage][channel]. They belong to
// the program, not to the object, and every render clears them before it starts.
int32_t g_aBandPassSum[4][2];

} // namespace

uint32_t CBandPassFilter::Prepare()
{
    m_pRingBlock = std::make_unique<int32_t[]>(RING_COUNT * RING_LENGTH); // every ring starts silent
    for (int32_t k = 0; k < RING_COUNT; ++k)
        m_aRing[k] = &m_pRingBlock[k * RING_LENGTH];
    for (int32_t (&aStageSum)[2] : g_aBandPassSum) {
        aStageSum[0] = 0;
        aStageSum[1] = 0;
    }

    // The window doubles past 14, so the slider skips the windows 14 to 27.
    double dWindow = (16 - m_dParam2) * 2 + 1;
    if (dWindow > 14)
        dWindow = dWindow * 2;
    m_nWindow = static_cast<int32_t>(dWindow);
    m_nGain = static_cast<int32_t>(m_dParam1 * 80 + 256);
    m_nWriteIndex = 0;
    return 0;
}

int32_t CBandPassFilter::RunStage(int32_t nStage, int32_t nValue, int32_t nWrite, int32_t nOldest)
{
    int32_t* pRing = m_aRing[2 * nStage + m_nChannel];
    int32_t& nSum = g_aBandPassSum[nStage][m_nChannel];
    pRing[nWrite] = nValue;
    nSum += nValue;
    nSum -= pRing[nOldest];
    return nSum;
}

void CBandPassFilter::ProcessSample()
{
    // An arithmetic shift: a negative product rounds toward minus infinity.
    const int32_t nGained = (m_nGain * m_nSample) >> GAIN_SHIFT;
    // The index advances on the frame's second sample, before that sample uses it.
    if (m_nChannel == 0)
        m_nWriteIndex = (m_nWriteIndex + 1) & RING_MASK;
    const int32_t nWrite = m_nWriteIndex;
    const int32_t nOldest = (nWrite - m_nWindow + RING_LENGTH) & RING_MASK; // written M frames ago

    // The subtracting stages divide by M + 1, not M: a constant input is
    // strongly attenuated but not removed.
    const int32_t nDivisor = m_nWindow + 1;
    const int32_t nSummed = RunStage(0, nGained, nWrite, nOldest);
    const int32_t nLowsCut = nSummed - RunStage(1, nSummed, nWrite, nOldest) / nDivisor;
    const int32_t nSummedAgain = RunStage(2, nLowsCut, nWrite, nOldest) / (nDivisor * nDivisor);
    const int32_t nBand = nSummedAgain - RunStage(3, nSummedAgain, nWrite, nOldest) / nDivisor;
    m_nSample = std::clamp(nBand, -32768, 32767);
}

uint32_t CBandPassFilter::Finish()
{
    m_pRingBlock.reset();
    return 0;
}
