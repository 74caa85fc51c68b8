#include "effects/BandPassFilter.h"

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
    m_position.Reset();
    for (CMovingSum<RING_LENGTH> (&aStage)[STAGES] : m_aStage)
        for (CMovingSum<RING_LENGTH>& stage : aStage)
            stage.Reset();
}

void CBandPassFilter::ProcessSample()
{
    const int32_t c = m_nChannel;
    CMovingSum<RING_LENGTH>* const aStage = m_aStage[c];
    // An arithmetic shift: a negative product rounds toward minus infinity.
    const int32_t nGained = (m_nGain * m_nSample) >> GAIN_SHIFT;
    // The position moves before the frame's last sample uses it.
    const int32_t nWrite = m_position.AdvanceOnFrame(c);
    const int32_t nOldest = (nWrite - m_nWindow + RING_LENGTH) & (RING_LENGTH - 1); // written M frames ago

    // The subtracting stages divide by M + 1, not M: a constant input is
    // strongly attenuated but not removed.
    const int32_t nDivisor = m_nWindow + 1;
    const int32_t nSummed = aStage[0].Push(nGained, nWrite, nOldest);
    const int32_t nLowsCut = nSummed - aStage[1].Push(nSummed, nWrite, nOldest) / nDivisor;
    const int32_t nSummedAgain = aStage[2].Push(nLowsCut, nWrite, nOldest) / (nDivisor * nDivisor);
    const int32_t nBand = nSummedAgain - aStage[3].Push(nSummedAgain, nWrite, nOldest) / nDivisor;
    m_nSample = Clamp16(nBand);
}
