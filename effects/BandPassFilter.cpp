#include "effects/BandPassFilter.h"

#include "effects/Blocks.h"

namespace {

constexpr int32_t GAIN_SHIFT = 8; // G counts in 1/256

} // namespace

void CBandPassFilter::Update()
{
    // The window doubles past 14, so the slider skips the windows 14 to 27.
    double dWindow = (16 - m_dParam2) * 2 + 1;
    if (dWindow > 14)
        dWindow = dWindow * 2;
    m_nWindow = static_cast<int32_t>(dWindow);
    m_nGain = static_cast<int32_t>(m_dParam1 * 80 + 256);
}

void CBandPassFilter::Reset()
{
    m_nWriteIndex = 0;
    for (int32_t c = 0; c < 2; ++c) {
        for (int32_t k = 0; k < STAGES; ++k) {
            m_aTotal[c][k] = 0;
            for (uint32_t& nTotal : m_aRing[c][k])
                nTotal = 0;
        }
    }
}

int32_t CBandPassFilter::RunStage(int32_t c, int32_t nStage, int32_t nValue, int32_t nWrite, int32_t nOldest)
{
    uint32_t* const aRing = m_aRing[c][nStage];
    uint32_t& nTotal = m_aTotal[c][nStage];
    // The totals wrap around 2^32; the difference of two is the sum of the
    // inputs between them all the same, and that sum fits in 32 bits.
    nTotal += static_cast<uint32_t>(nValue);
    aRing[nWrite] = nTotal;
    return static_cast<int32_t>(nTotal - aRing[nOldest]);
}

void CBandPassFilter::ProcessSample()
{
    const int32_t c = m_nChannel;
    // An arithmetic shift: a negative product rounds toward minus infinity.
    const int32_t nGained = (m_nGain * m_nSample) >> GAIN_SHIFT;
    // The index advances on the frame's second sample, before that sample uses it.
    if (c == 0)
        m_nWriteIndex = (m_nWriteIndex + 1) & (RING_LENGTH - 1);
    const int32_t nWrite = m_nWriteIndex;
    const int32_t nOldest = (nWrite - m_nWindow + RING_LENGTH) & (RING_LENGTH - 1); // written M frames ago

    // The subtracting stages divide by M + 1, not M: a constant input is
    // strongly attenuated but not removed.
    const int32_t nDivisor = m_nWindow + 1;
    const int32_t nSummed = RunStage(c, 0, nGained, nWrite, nOldest);
    const int32_t nLowsCut = nSummed - RunStage(c, 1, nSummed, nWrite, nOldest) / nDivisor;
    const int32_t nSummedAgain = RunStage(c, 2, nLowsCut, nWrite, nOldest) / (nDivisor * nDivisor);
    const int32_t nBand = nSummedAgain - RunStage(c, 3, nSummedAgain, nWrite, nOldest) / nDivisor;
    m_nSample = Clamp16(nBand);
}
