#include "effects/DeEsser.h"

#include <cstdlib>

namespace {

constexpr double MIN_GAIN = 0.125;

// The envelope steps a block's share of the way per call.
constexpr double ENVELOPE_STEP = 1.0 / CDeEsser::BLOCK_LENGTH;

// A high-band cascade: zeros near 0.01 of the sample rate, poles near 0.096
// and 0.178; scaled to a peak gain of 1 at about 0.179.
constexpr CBiquadCoefficients SECTION_0 = {-1.882353, 1.546218, 0.889273, -0.877975};
constexpr CBiquadCoefficients SECTION_1 = {-1.882353, 0.806723, 0.889273, -0.854813};
constexpr double SIDE_CHAIN_GAIN = 0.084927;

// Through a pause the side-chain filters ring down into numbers so small that
// every step on them is slow, and they may never reach zero. Putting a
// channel's filters to zero at the end of a block once they are all below
// this changes no output:
// - While the input stays 0 the filters are fixed and stable: values below
//   1e-60 stay below 1e-50, so the side-chain level is 0, as it is from
//   zeros, which stay zeros.
// - Values that small only remain after a pause. The first nonzero input x,
//   an integer, is the rest of both sections' sums, so those come out as x
//   either way; on the next call the two newest terms of each sum, x times
//   the first coefficients, add up to at least a third of x. Anything below
//   1e-50 is under half a unit in the last place of these sums and rounds
//   away, so from then on both ways hold the same numbers.
constexpr double SILENT_VALUE = 1e-60;

} // namespace

uint32_t CDeEsser::Prepare()
{
    // Stereo delays each channel by 2499 frames, two calls to a slot. Mono
    // gets the whole line at one slot per sample, so that every sample
    // reaches the output, 4999 samples late.
    m_nSlotShift = m_nChannels == 1 ? 0 : 1;
    m_nDelayLength = BLOCK_LENGTH >> m_nSlotShift;
    return 0;
}

void CDeEsser::Update()
{
    m_dThreshold = m_dParam1 * 200.0;
    m_dRatioDivisor = 200000.0 / (m_dParam2 + 2.0);
}

void CDeEsser::Reset()
{
    for (int32_t c = 0; c < CHANNEL_SLOTS; ++c) {
        m_aSideChain[c][0].Reset();
        m_aSideChain[c][1].Reset();
        m_aSmooth[c] = 0.0;
        m_aPeaks[c].Reset();
    }
    SetToZero(m_aDelay);
    m_block.Reset();
    m_filterSlot.Reset();
}

void CDeEsser::ProcessSample()
{
    const int32_t c = m_nChannel;

    // The filter rings move once per frame.
    const int32_t i = m_filterSlot.AdvanceOnFrame(c);
    const double y = m_aSideChain[c][0].Step(static_cast<double>(m_nSample), i, SECTION_0);
    const double z = m_aSideChain[c][1].Step(y, i, SECTION_1);
    const int32_t nSideChain = static_cast<int32_t>(z * SIDE_CHAIN_GAIN);

    // The slot written now is the oldest of the line: reading the one after
    // it gives the input of one block ago.
    int32_t* const pDelay = m_aDelay + c * m_nDelayLength;
    const int32_t j = m_block.Count() >> m_nSlotShift;
    pDelay[j] = m_nSample;
    const int32_t nDelayed = pDelay[NextSlot(j, m_nDelayLength)];

    // Both channels' levels move on at the same call.
    if (m_block.Advance(BLOCK_LENGTH)) {
        for (int32_t n = 0; n < CHANNEL_SLOTS; ++n) {
            m_aPeaks[n].EndBlock();
            SnapToZero(m_aSideChain[n], SILENT_VALUE);
        }
    }
    CBlockPeaks& peaks = m_aPeaks[c];
    peaks.Take(nSideChain);

    // The envelope ramps across the block that the delay line is putting out
    // now, from the block before's peak to its own.
    const int32_t nRamp = (peaks.Last() - peaks.Before()) * m_block.Count();
    const double dEnvelope = static_cast<double>(nRamp) * ENVELOPE_STEP + peaks.Before();

    double dGain;
    if (dEnvelope < m_dThreshold) {
        dGain = 1.0;
    } else {
        dGain = 1.0 - (dEnvelope - m_dThreshold) / m_dRatioDivisor;
        if (dGain < MIN_GAIN)
            dGain = MIN_GAIN;
    }

    double& dSmooth = m_aSmooth[c];
    dSmooth = dSmooth + (static_cast<double>(nDelayed) - dSmooth) * dGain;
    m_nSample = static_cast<int32_t>(dSmooth);
}
