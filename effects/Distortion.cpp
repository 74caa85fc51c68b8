#include "effects/Distortion.h"

#include "engine/Texts.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace {

constexpr int32_t LOUD_LEVEL = 2000;          // |s| above this halves the gate counter
constexpr int32_t START_QUIET_COUNT = 10000;  // every render starts gated
constexpr int32_t GATE_OPEN_COUNT = 500;
constexpr double ENVELOPE_RISE = 7;           // in units of the gain, per sample
constexpr double ENVELOPE_FALL = 2;
constexpr double CUT_ENVELOPE = 500000;
constexpr double CLIP_HIGH = 30000;
constexpr double CLIP_LOW = -30001;
constexpr double NOT_RESTING = std::numeric_limits<double>::quiet_NaN(); // equal to no value
constexpr double ONE_THIRD = 0.3333333333333333;  // multiplied, not divided by 3
constexpr double ONE_SIXTH = 0.16666666666666666; // multiplied, not divided by 6

template <class T>
bool Obtain(std::unique_ptr<T>& pBlock, T value)
{
    pBlock.reset(new (std::nothrow) T(value));
    return pBlock != nullptr;
}

} // namespace

uint32_t CDistortion::Prepare()
{
    double dGain = m_dParam1 * m_dParam1 * ONE_THIRD + 1;
    if (m_dParam1 > 14)
        dGain = dGain + 100 * (m_dParam1 - 14);

    m_pOutput.reset(new (std::nothrow) double[2]{0.0, 0.0});
    if (!m_pOutput || !Obtain(m_pQuietCount, START_QUIET_COUNT) || !Obtain(m_pEnvelope, 0.0)
        || !Obtain(m_pLowPass, 16 / m_dParam1) || !Obtain(m_pToneDivisor, 16 / m_dParam2)
        || !Obtain(m_pGain, dGain)) {
        Finish();
        return ERROR_OUT_OF_MEMORY;
    }
    m_dLowPassResting = NOT_RESTING;
    m_aResting[0] = NOT_RESTING;
    m_aResting[1] = NOT_RESTING;
    return 0;
}

void CDistortion::ProcessSample()
{
    const int32_t s = m_nSample;
    const double g = *m_pGain;
    double& dEnvelope = *m_pEnvelope;
    double& dLowPass = *m_pLowPass;
    int32_t& nQuietCount = *m_pQuietCount;

    // Through a pause the low-pass and the smoother decay until their steps
    // round to nothing and then keep tiny values for good, and every step on
    // such numbers is slow. A step with an input of 0 (of either sign) that
    // left a nonzero state as it was has the same operands whenever the state
    // holds that value and the input is 0 again, and leaves it so; such steps
    // are skipped.

    // Loud samples halve the gate counter, so a loud passage opens the gate
    // within a few samples; every sample counts it up again.
    if (s > LOUD_LEVEL || s < -LOUD_LEVEL)
        nQuietCount = nQuietCount / 2;
    double x = s * g;
    if (std::abs(x) > dEnvelope)
        dEnvelope = dEnvelope + ENVELOPE_RISE * g;
    else
        dEnvelope = dEnvelope - ENVELOPE_FALL * g;
    if (x != 0.0 || dLowPass != m_dLowPassResting) {
        const double dBefore = dLowPass;
        dLowPass = dLowPass + (x - dLowPass) * ONE_SIXTH;
        if (x == 0.0 && dLowPass == dBefore && dLowPass != 0.0)
            m_dLowPassResting = dLowPass;
    }
    // Only a drive far beyond full scale lifts the envelope this high.
    if (dEnvelope > CUT_ENVELOPE)
        x = x - (1 - CUT_ENVELOPE / dEnvelope) * dLowPass;
    if (x > CLIP_HIGH)
        x = CLIP_HIGH;
    else if (x < CLIP_LOW)
        x = CLIP_LOW;

    // The counter stops at the top of its range instead of overflowing after
    // some two billion samples; by then the gate divides by over four million.
    const int32_t nCount = nQuietCount;
    if (nCount < std::numeric_limits<int32_t>::max())
        nQuietCount = nCount + 1;
    if (nCount > GATE_OPEN_COUNT)
        x = x / static_cast<double>((int64_t{nCount} + 1) / GATE_OPEN_COUNT);

    double& y = m_pOutput[m_nChannel];
    if (x != 0.0 || y != m_aResting[m_nChannel]) {
        const double dBefore = y;
        y = y + (x - y) / *m_pToneDivisor;
        if (x == 0.0 && y == dBefore && y != 0.0)
            m_aResting[m_nChannel] = y;
    }
    m_nSample = static_cast<int32_t>(y);
}

uint32_t CDistortion::Finish()
{
    m_pOutput.reset();
    m_pEnvelope.reset();
    m_pLowPass.reset();
    m_pToneDivisor.reset();
    m_pGain.reset();
    m_pQuietCount.reset();
    return 0;
}
