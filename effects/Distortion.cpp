#include "effects/Distortion.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int32_t LOUD_LEVEL = 2000;          // |s| above this halves the gate counter
constexpr int32_t START_QUIET_COUNT = 10000;  // every render starts gated
constexpr int32_t GATE_OPEN_COUNT = 500;
constexpr double ENVELOPE_RISE = 7;           // in units of the gain, per sample
constexpr double ENVELOPE_FALL = 2;
constexpr double CUT_ENVELOPE = 500000;
constexpr double CLIP_HIGH = 30000;
constexpr double CLIP_LOW = -30001;
constexpr double ONE_THIRD = 0.3333333333333333;  // multiplied, not divided by 3
constexpr double ONE_SIXTH = 0.16666666666666666; // multiplied, not divided by 6

} // namespace

void CDistortion::Update()
{
    m_dGain = m_dParam1 * m_dParam1 * ONE_THIRD + 1;
    if (m_dParam1 > 14)
        m_dGain = m_dGain + 100 * (m_dParam1 - 14);
    m_dToneDivisor = 16 / m_dParam2;
    m_dLowPassStart = 16 / m_dParam1;
}

void CDistortion::Reset()
{
    m_dEnvelope = 0.0;
    m_lowPass.Reset(m_dLowPassStart);
    m_nQuietCount = START_QUIET_COUNT;
    for (CRestingSmoother<1>& smoother : m_aSmoother)
        smoother.Reset();
}

void CDistortion::ProcessSample()
{
    const int32_t s = m_nSample;
    const double g = m_dGain;

    // Loud samples halve the gate counter, so a loud passage opens the gate
    // within a few samples; every sample counts it up again.
    if (s > LOUD_LEVEL || s < -LOUD_LEVEL)
        m_nQuietCount = m_nQuietCount / 2;
    double x = s * g;
    if (std::abs(x) > m_dEnvelope)
        m_dEnvelope = m_dEnvelope + ENVELOPE_RISE * g;
    else
        m_dEnvelope = m_dEnvelope - ENVELOPE_FALL * g;
    const double dLowPass = m_lowPass.StepScaled(x, ONE_SIXTH);
    // Only a drive far beyond full scale lifts the envelope this high.
    if (m_dEnvelope > CUT_ENVELOPE)
        x = x - (1 - CUT_ENVELOPE / m_dEnvelope) * dLowPass;
    if (x > CLIP_HIGH)
        x = CLIP_HIGH;
    else if (x < CLIP_LOW)
        x = CLIP_LOW;

    // The counter stops at the top of its range instead of overflowing after
    // some two billion samples; by then the gate divides by over four million.
    const int32_t nCount = m_nQuietCount;
    if (nCount < std::numeric_limits<int32_t>::max())
        m_nQuietCount = nCount + 1;
    if (nCount > GATE_OPEN_COUNT)
        x = x / static_cast<double>((int64_t{nCount} + 1) / GATE_OPEN_COUNT);

    m_nSample = static_cast<int32_t>(m_aSmoother[m_nChannel].StepDivided(x, m_dToneDivisor));
}
