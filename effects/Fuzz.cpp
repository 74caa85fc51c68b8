#include "effects/Fuzz.h"

namespace {

constexpr int32_t OVERSHOOT_THRESHOLD = 1000; // an overshoot up to this leaves the delayed sample as it is
constexpr int32_t OVERSHOOT_STEP = 1000;      // the replacement grows by one for every further thousand
constexpr double REACH_PER_STEP = 0.00005;    // a product, not a division by 20000: the two differ in the last bit

} // namespace

void CFuzz::Update()
{
    m_dToneDivisor = 16 / m_dParam2;
}

void CFuzz::Reset()
{
    SetToZero(m_aRing);
    for (CRestingSmoother<1>& smoother : m_aSmoother)
        smoother.Reset();
    m_position.Reset();
}

void CFuzz::ProcessSample()
{
    const int32_t nInput = m_nSample;
    const double dGain = m_dParam1;
    int16_t* const pRing = m_aRing[m_nChannel];

    int32_t nDriven = static_cast<int32_t>((nInput * dGain) * 2);
    int32_t nOvershoot = 0; // how far the drive leaves the 16-bit range
    if (nDriven > SAMPLE_MAX) {
        nOvershoot = nDriven - SAMPLE_MAX;
        nDriven = SAMPLE_MAX;
    } else if (nDriven < SAMPLE_MIN) {
        nOvershoot = SAMPLE_MIN - nDriven;
        nDriven = SAMPLE_MIN;
    }
    const int32_t nDoubled = Clamp16(2 * nDriven);
    const int32_t j = m_position.AdvanceOnFrame(m_nChannel);
    pRing[j] = static_cast<int16_t>(nInput);
    const double dReach = ((nDoubled + 32768) * dGain) * REACH_PER_STEP;
    const int32_t nBack = static_cast<int32_t>(0.5 - dReach);
    double dDelayed = pRing[(j + nBack) & (RING_LENGTH - 1)];
    if (nOvershoot > OVERSHOOT_THRESHOLD)
        dDelayed = (dDelayed - nInput) * static_cast<double>(nOvershoot / OVERSHOOT_STEP);
    const double dAmplified = Clamp16((dDelayed * (dGain + 1)) * 2);
    m_nSample = static_cast<int32_t>(m_aSmoother[m_nChannel].StepDivided(dAmplified, m_dToneDivisor));
}
