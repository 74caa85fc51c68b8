#include "effects/Exciter.h"

namespace {

constexpr int32_t INPUT_SCALE = 64;
constexpr int32_t FEEDBACK_SCALE = 64; // G / 64 stays below 1, so the loop is stable
constexpr int32_t OUTPUT_DIVISOR_OFFSET = 55;

} // namespace

void CExciter::Update()
{
    m_nLength = static_cast<int32_t>((16 - m_dParam2 + 1) * 4);
    m_nFeedback = static_cast<int32_t>(m_dParam1 * 3 + 6);
}

void CExciter::Reset()
{
    SetToZero(m_aRing);
    m_position.Reset();
}

void CExciter::ProcessSample()
{
    const int32_t s = m_nSample;
    int32_t* const pRing = m_aRing[m_nChannel];
    // The frame is written at the position as it stands, which then moves on
    // for the next frame. After the ring has been shortened the position may
    // lie beyond its end: it wraps at the next step.
    const int32_t p = m_position.Slot();
    const int32_t nNext = NextSlot(p, m_nLength);
    m_position.AdvanceOnFrame(m_nChannel, m_nLength);

    pRing[p] = (s - pRing[nNext]) * m_nFeedback / FEEDBACK_SCALE + s * INPUT_SCALE;
    m_nSample = Clamp16(pRing[p] / (m_nFeedback + OUTPUT_DIVISOR_OFFSET));
}
