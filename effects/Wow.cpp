#include "effects/Wow.h"

#include "effects/blocks/Filters.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int64_t BLOCKS_PER_SECOND = 20;
constexpr double ONE_BY_6000000 = 1.6666666666666668e-07; // the nearest double, multiplied
constexpr double ONE_BY_89 = 0.011235955056179775;        // the nearest double, multiplied
// The first coefficient stays at or below this minus B, which keeps the input
// gain at 0.0001 or more.
constexpr double COEF1_LIMIT = 0.9999;
// Through a pause the resonators ring down into numbers so small that every
// step on them is slow, and they may never reach zero. Putting a channel's
// resonators to zero once its level is 0 and they are all below this changes
// no output:
// - While the input stays 0 the level stays 0, so both resonators are fixed
//   and stable: values below 1e-60 stay below 1e-50 and every output is 0,
//   as it is from zeros, which stay zeros.
// - The first nonzero input s adds s * g to the first stage (g >= 0.0001) and
//   g times that to the second; the next steps multiply those by c1 > 0.25.
//   Anything below 1e-50 is under half a unit in the last place of each of
//   these sums and rounds away, so from the second nonzero sample on both
//   ways hold the same numbers.
constexpr double SILENT_VALUE = 1e-60;

} // namespace

uint32_t CWow::Prepare()
{
    // The stream fields hold the format block's unsigned channel count and
    // rate; their product can pass 2^31, and a source of fewer than 20
    // samples per second still needs blocks of at least one sample.
    const int64_t nChannels = static_cast<uint16_t>(m_nChannels);
    const int64_t nSampleRate = static_cast<uint32_t>(m_nSampleRate);
    m_nBlockLength = nChannels * nSampleRate / BLOCKS_PER_SECOND;
    if (m_nBlockLength < 1)
        m_nBlockLength = 1;
    return 0;
}

void CWow::Update()
{
    m_dSense = m_dParam1 * m_dParam1 * ONE_BY_6000000;
    m_dCoef2 = -0.8 - m_dParam3 * ONE_BY_89;
    m_dCoef1Base = (1 - m_dCoef2 * 1.02) - m_dParam2 * 0.01;
    m_dCoef1Max = COEF1_LIMIT - m_dCoef2;
    m_dDivisorBase = m_dParam3 * 0.25 + 0.75;
    if (m_dParam3 > 14)
        m_dDivisorBase = (m_dParam3 - 14) * (m_dParam3 - 14) * 8 + m_dDivisorBase;
}

void CWow::Reset()
{
    SetToZero(m_aHistory);
    for (CBlockPeaks& peaks : m_aPeaks)
        peaks.Reset();
    m_slot.Reset();
    m_block.Reset();
}

void CWow::ProcessSample()
{
    const int32_t s = m_nSample;
    const int32_t c = m_nChannel;

    // The slot advances once per frame; the block counts every call, and
    // ends for both channels at once.
    const int32_t r = m_slot.AdvanceOnFrame(c);
    if (m_block.Advance(m_nBlockLength)) {
        for (int32_t nChannel = 0; nChannel < CHANNEL_SLOTS; ++nChannel) {
            CBlockPeaks& peaks = m_aPeaks[nChannel];
            peaks.EndBlock();
            if (peaks.Before() == 0 && peaks.Last() == 0)
                SnapToZero(m_aHistory[nChannel], SILENT_VALUE);
        }
    }
    CBlockPeaks& peaks = m_aPeaks[c];
    peaks.Take(s);

    // The level ramps from the peak of the block before last toward the peak
    // of the last block. The product is 64-bit: with blocks longer than 65537
    // samples it can pass 2^31.
    const int64_t nPrevPeak = peaks.Before();
    const int64_t nLastPeak = peaks.Last();
    const int64_t nLevel = nPrevPeak + (nLastPeak - nPrevPeak) * m_block.Count() / m_nBlockLength;

    double dCoef1 = m_dCoef1Base - static_cast<double>(nLevel) * m_dSense;
    if (dCoef1 > m_dCoef1Max)
        dCoef1 = m_dCoef1Max;
    const double dInputGain = (1 - dCoef1) - m_dCoef2;

    // Slot r takes the new output, r2 holds the previous one, r1 the one before.
    const int32_t r1 = CThreeSlots::BEFORE_PREVIOUS[r];
    const int32_t r2 = CThreeSlots::PREVIOUS[r];
    double* const pFirst = m_aHistory[c][0];
    double* const pSecond = m_aHistory[c][1];
    pFirst[r] = (dCoef1 * pFirst[r2] + m_dCoef2 * pFirst[r1]) + s * dInputGain;
    pSecond[r] = (dCoef1 * pSecond[r2] + m_dCoef2 * pSecond[r1]) + dInputGain * pFirst[r];

    // When blocks are only a sample or two long the coefficients jump on
    // every sample, the resonators can run away past any integer and on to
    // infinity, and a channel that has run away for good gives silence.
    const double dDivisor = (1.9 - dCoef1) * 4 + m_dDivisorBase;
    m_nSample = ToSample16(pSecond[r] / dDivisor);
}
