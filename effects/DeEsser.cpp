#include "effects/DeEsser.h"

#include <algorithm>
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

} // namespace

CDeEsser::CDeEsser()
{
    m_nTextId = 215;
}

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
    const int32_t i = m_nFilterIndex;
    const int32_t i1 = (i + 2) % 3; // the previous value
    const int32_t i2 = (i + 1) % 3; // the value before that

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
