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
    for (int32_t c = 0; c < 2; ++c) {
        for (int16_t& nSample : m_aRing[c])
            nSample = 0;
        m_aSmoother[c].Reset();
    }
    m_nWriteIndex = 0;
}

void CFuzz::ProcessSample()
{
    const int32_t nInput = m_nSample;
    const double dGain = m_dParam1;
    int16_t* const pRing = m_aRing[m_nChannel];

    int32_t nDriven = static_cast<int32_t>((nInput * dGain) * 2);
    int32_t nOvershoot = 0;
    if (nDriven > 32767) {
        nOvershoot = nDriven - 32767;
        nDriven = 32767;
    } else if (nDriven < -32768) {
        nOvershoot = -32768 - nDriven;
        nDriven = -32768;
    }
    const int32_t nDoubled = Clamp16(2 * nDriven);
    if (m_nChannel == 0)
        m_nWriteIndex = (m_nWriteIndex + 1) & (RING_LENGTH - 1);
    const int32_t j = m_nWriteIndex;
    pRing[j] = static_cast<int16_t>(nInput);
    const double dReach = ((nDoubled + 32768) * dGain) * REACH_PER_STEP;
    const int32_t nBack = static_cast<int32_t>(0.5 - dReach);
    double dDelayed = pRing[(j + nBack) & (RING_LENGTH - 1)];
    if (nOvershoot > OVERSHOOT_THRESHOLD)
        dDelayed = (dDelayed - nInput) * static_cast<double>(nOvershoot / OVERSHOOT_STEP);
    double dAmplified = (dDelayed * (dGain + 1)) * 2;
    if (dAmplified > 32767)
        dAmplified = 32767;
    else if (dAmplified < -32768)
        dAmplified = -32768;
    m_nSample = static_cast<int32_t>(m_aSmoother[m_nChannel].StepDivided(dAmplified, m_dToneDivisor));
}
