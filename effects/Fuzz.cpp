#include "effects/Fuzz.h"

#include "engine/Texts.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr int32_t RING_LENGTH = 256;
constexpr int32_t OVERSHOOT_THRESHOLD = 1000; // an overshoot up to this leaves the delayed sample as it is
constexpr int32_t OVERSHOOT_STEP = 1000;      // the replacement grows by one for every further thousand
constexpr double NOT_RESTING = std::numeric_limits<double>::quiet_NaN(); // equal to no value
constexpr double REACH_PER_STEP = 0.00005;    // a product, not a division by 20000: the two differ in the last bit

int32_t Limit16(int32_t n)
{
    return std::clamp(n, -32768, 32767);
}

} // namespace

uint32_t CFuzz::Prepare()
{
    m_pOutput.reset(new (std::nothrow) double[2]);
    m_pRing.reset(new (std::nothrow) int16_t[2 * RING_LENGTH]);
    m_pWriteIndex.reset(new (std::nothrow) int16_t(0));
    m_pToneDivisor.reset(new (std::nothrow) double(16 / m_dParam2));
    if (!m_pOutput || !m_pRing || !m_pWriteIndex || !m_pToneDivisor) {
        Finish();
        return ERROR_OUT_OF_MEMORY;
    }
    m_pOutput[0] = 0.0;
    m_pOutput[1] = 0.0;
    m_aResting[0] = NOT_RESTING;
    m_aResting[1] = NOT_RESTING;
    std::fill_n(m_pRing.get(), 2 * RING_LENGTH, int16_t{0});
    return 0;
}

void CFuzz::ProcessSample()
{
    const int32_t nInput = m_nSample;
    const double dGain = m_dParam1;
    int16_t* pRing = &m_pRing[m_nChannel * RING_LENGTH];
    int16_t& nPosition = *m_pWriteIndex;
    double& dOutput = m_pOutput[m_nChannel];

    int32_t nDriven = static_cast<int32_t>((nInput * dGain) * 2);
    int32_t nOvershoot = 0;
    if (nDriven > 32767) {
        nOvershoot = nDriven - 32767;
        nDriven = 32767;
    } else if (nDriven < -32768) {
        nOvershoot = -32768 - nDriven;
        nDriven = -32768;
    }
    const int32_t nDoubled = Limit16(2 * nDriven);
    if (m_nChannel == 0)
        nPosition = nPosition >= RING_LENGTH - 1 ? int16_t{0} : static_cast<int16_t>(nPosition + 1);
    pRing[nPosition] = static_cast<int16_t>(nInput);
    const double dReach = ((nDoubled + 32768) * dGain) * REACH_PER_STEP;
    const int32_t nBack = static_cast<int32_t>(0.5 - dReach);
    int32_t nRead = nPosition + nBack;
    if (nRead < 0)
        nRead += RING_LENGTH;
    double dDelayed = pRing[nRead];
    if (nOvershoot > OVERSHOOT_THRESHOLD)
        dDelayed = (dDelayed - nInput) * static_cast<double>(nOvershoot / OVERSHOOT_STEP);
    double dAmplified = (dDelayed * (dGain + 1)) * 2;
    if (dAmplified > 32767)
        dAmplified = 32767;
    else if (dAmplified < -32768)
        dAmplified = -32768;
    // Through a pause the smoother decays until its step rounds to nothing
    // and then keeps a tiny value for good, and every step on such a number
    // is slow. A step with an input of 0 (of either sign) that left a nonzero
    // y as it was has the same operands whenever y is that value and the
    // input 0 again, and leaves y so; such steps are skipped.
    if (dAmplified != 0.0 || dOutput != m_aResting[m_nChannel]) {
        const double dBefore = dOutput;
        dOutput = dOutput + (dAmplified - dOutput) / *m_pToneDivisor;
        if (dAmplified == 0.0 && dOutput == dBefore && dOutput != 0.0)
            m_aResting[m_nChannel] = dOutput;
    }
    m_nSample = static_cast<int32_t>(dOutput);
}

uint32_t CFuzz::Finish()
{
    m_pOutput.reset();
    m_pToneDivisor.reset();
    m_pRing.reset();
    m_pWriteIndex.reset();
    return 0;
}
