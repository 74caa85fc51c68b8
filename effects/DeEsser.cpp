#include "effects/DeEsser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

// The output low-pass filter's state, per channel, and the gain of the
// current call. They are program-wide, so one render at a time uses them.
double g_aDeEsserSmooth[2] = {};
double g_dDeEsserGain = 0.0;

constexpr int32_t BLOCK_LENGTH = 5000; // calls, over both channels together
constexpr double MIN_GAIN = 0.125;

// The envelope steps 1/5000 of the way per call.
constexpr double ENVELOPE_STEP = 0.0002;

// Side-chain values below this are put to exact zeros; see SilenceSideChain.
constexpr double SILENT_VALUE = 1e-60;

} // namespace

uint32_t CDeEsser::Prepare()
{
    std::fill_n(&m_aFilterIn[0][0][0], sizeof m_aFilterIn / sizeof(double), 0.0);
    std::fill_n(&m_aFilterOut[0][0][0], sizeof m_aFilterOut / sizeof(double), 0.0);
    std::fill(std::begin(m_aDelay), std::end(m_aDelay), 0);
    std::fill(std::begin(m_aLevelNew), std::end(m_aLevelNew), 0);
    std::fill(std::begin(m_aLevelOld), std::end(m_aLevelOld), 0);
    std::fill(std::begin(m_aBlockPeak), std::end(m_aBlockPeak), 0);
    m_nBlockCount = 0;
    m_nFilterIndex = 0;

    // Stereo delays each channel by 2499 frames, two calls to a slot. Mono
    // gets the whole line at one slot per sample, so that every sample
    // reaches the output, 4999 samples late.
    m_nSlotShift = m_nChannels == 1 ? 0 : 1;
    m_nDelayLength = DELAY_SLOTS >> m_nSlotShift;

    m_dThreshold = m_dParam1 * 200.0;
    m_dRatioDivisor = 200000.0 / (m_dParam2 + 2.0);

    // A high-band cascade: zeros near 0.01 of the sample rate, poles near
    // 0.096 and 0.178; scaled to a peak gain of 1 at about 0.179.
    m_aFeedback1[0] = 1.546218;
    m_aFeedback1[1] = 0.806723;
    m_aFeedback2[0] = -0.877975;
    m_aFeedback2[1] = -0.854813;
    m_aFeedforward1[0] = -1.882353;
    m_aFeedforward1[1] = -1.882353;
    m_aFeedforward2[0] = 0.889273;
    m_aFeedforward2[1] = 0.889273;
    m_dSideChainGain = 0.084927;

    g_aDeEsserSmooth[0] = 0.0;
    g_aDeEsserSmooth[1] = 0.0;
    g_dDeEsserGain = 0.0;
    return 0;
}

void CDeEsser::ProcessSample()
{
    const int32_t c = m_nChannel;

    // The filter rings move once per frame.
    if (c == 0 && ++m_nFilterIndex == 3)
        m_nFilterIndex = 0;
    // The index is 0, 1 or 2, so stepping back wraps with a comparison.
    const int32_t i = m_nFilterIndex;
    const int32_t i1 = i == 0 ? 2 : i - 1; // the previous value
    const int32_t i2 = i == 2 ? 0 : i + 1; // the value before that

    const double x = m_nSample;
    double* pIn = m_aFilterIn[c][0];
    double* pOut = m_aFilterOut[c][0];
    pIn[i] = x;
    double t = pIn[i1] * m_aFeedforward1[0];
    t = t + pOut[i1] * m_aFeedback1[0];
    t = t + pIn[i2] * m_aFeedforward2[0];
    t = t + pOut[i2] * m_aFeedback2[0];
    const double y = x + t;
    pOut[i] = y;
    m_aFilterIn[c][1][i] = y;

    pIn = m_aFilterIn[c][1];
    pOut = m_aFilterOut[c][1];
    t = pIn[i1] * m_aFeedforward1[1];
    t = t + pOut[i1] * m_aFeedback1[1];
    t = t + pIn[i2] * m_aFeedforward2[1];
    t = t + pOut[i2] * m_aFeedback2[1];
    const double z = t + y;
    pOut[i] = z;

    const int32_t nSideChain = static_cast<int32_t>(z * m_dSideChainGain);

    // The slot written now is the oldest of the line: reading the one after
    // it gives the input of one block ago.
    int32_t* const pDelay = m_aDelay + c * m_nDelayLength;
    const int32_t k = m_nBlockCount;
    const int32_t j = k >> m_nSlotShift;
    pDelay[j] = m_nSample;
    const int32_t nDelayed = pDelay[j + 1 == m_nDelayLength ? 0 : j + 1];

    // Both channels' levels move on at the same call.
    m_nBlockCount = k + 1;
    if (m_nBlockCount == BLOCK_LENGTH) {
        m_nBlockCount = 0;
        for (int32_t n = 0; n < 2; ++n) {
            m_aLevelOld[n] = m_aLevelNew[n];
            m_aLevelNew[n] = m_aBlockPeak[n];
            m_aBlockPeak[n] = 0;
            SilenceSideChain(n);
        }
    }
    m_aBlockPeak[c] = std::max(m_aBlockPeak[c], std::abs(nSideChain));

    // The envelope ramps across the block that the delay line is putting out
    // now, from the block before's peak to its own.
    const int32_t nRamp = (m_aLevelNew[c] - m_aLevelOld[c]) * m_nBlockCount;
    const double dEnvelope = static_cast<double>(nRamp) * ENVELOPE_STEP + m_aLevelOld[c];

    if (dEnvelope < m_dThreshold) {
        g_dDeEsserGain = 1.0;
    } else {
        g_dDeEsserGain = 1.0 - (dEnvelope - m_dThreshold) / m_dRatioDivisor;
        if (g_dDeEsserGain < MIN_GAIN)
            g_dDeEsserGain = MIN_GAIN;
    }

    double& dSmooth = g_aDeEsserSmooth[c];
    dSmooth = dSmooth + (static_cast<double>(nDelayed) - dSmooth) * g_dDeEsserGain;
    m_nSample = static_cast<int32_t>(dSmooth);
}

// Through a pause the side-chain filters ring down into numbers so small that
// every step on them is slow, and they may never reach zero. Putting them to
// zero once they are all below SILENT_VALUE changes no output:
// - While the input stays 0 the filters are fixed and stable: values below
//   1e-60 stay below 1e-50, so the side-chain level is 0, as it is from
//   zeros, which stay zeros.
// - Values that small only remain after a pause. The first nonzero input x,
//   an integer, is the rest of both sections' sums, so those come out as x
//   either way; on the next call the two newest terms of each sum, x times
//   the first coefficients, add up to at least a third of x. Anything below
//   1e-50 is under half a unit in the last place of these sums and rounds
//   away, so from then on both ways hold the same numbers.
void CDeEsser::SilenceSideChain(int32_t nChannel)
{
    for (const double(&aRing)[3] : m_aFilterIn[nChannel])
        for (const double dValue : aRing)
            if (!(std::fabs(dValue) < SILENT_VALUE))
                return;
    for (const double(&aRing)[3] : m_aFilterOut[nChannel])
        for (const double dValue : aRing)
            if (!(std::fabs(dValue) < SILENT_VALUE))
                return;
    std::fill_n(&m_aFilterIn[nChannel][0][0], 6, 0.0);
    std::fill_n(&m_aFilterOut[nChannel][0][0], 6, 0.0);
}
