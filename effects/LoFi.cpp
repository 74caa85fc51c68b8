#include "effects/LoFi.h"

namespace {

constexpr int32_t HOLD_PERIOD = 1024;

// Adding 0.99 of a step before truncating rounds a value away from zero to a
// multiple of the step, except that a remainder below a hundredth of a step is
// dropped. The double nearest 0.99 decides which side of a multiple some values
// land on, so it is written as that literal.
constexpr double ROUND_UP_SHARE = 0.99;

} // namespace

void CLoFi::Update()
{
    // In this order: 16000 * p^2 / 256 in one go gives 3611 instead of 3610 at
    // one slider position.
    double dStep = m_dParam1 * m_dParam1;
    dStep = 256 / dStep;
    dStep = 16000 / dStep;
    dStep = dStep + 1;
    m_nStep = static_cast<int32_t>(dStep);
    m_nHoldStep = static_cast<int32_t>(m_dParam2 * 16);
}

void CLoFi::Reset()
{
    SetToZero(m_aHoldCounter);
    SetToZero(m_aHeld);
}

void CLoFi::ProcessSample()
{
    int32_t& nCounter = m_aHoldCounter[m_nChannel];
    int32_t& nHeld = m_aHeld[m_nChannel];
    nCounter += m_nHoldStep;
    if (nCounter > HOLD_PERIOD) {
        nCounter -= HOLD_PERIOD;
        const int32_t nToward = m_nSample > 0 ? m_nStep : -m_nStep;
        const int32_t nRaised = static_cast<int32_t>(m_nSample + nToward * ROUND_UP_SHARE);
        nHeld = Clamp16(nRaised / m_nStep * m_nStep);
    }
    m_nSample = nHeld;
}
