#include "effects/Exciter.h"

#include "effects/Blocks.h"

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
    for (auto& aRing : m_aRing)
        for (int32_t& nResult : aRing)
            nResult = 0;
    m_nWriteIndex = 0;
}

void CExciter::ProcessSample()
{
    const int32_t s = m_nSample;
    int32_t* const pRing = m_aRing[m_nChannel];
    const int32_t p = m_nWriteIndex;

    // After the ring has been shortened the position may lie beyond its end:
    // it wraps at the next step.
    const int32_t nNext = p + 1 >= m_nLength ? 0 : p + 1;
    pRing[p] = (s - pRing[nNext]) * m_nFeedback / FEEDBACK_SCALE + s * INPUT_SCALE;
    const int32_t nOutput = Clamp16(pRing[p] / (m_nFeedback + OUTPUT_DIVISOR_OFFSET));
    if (m_nChannel == 0)
        m_nWriteIndex = nNext;
    m_nSample = nOutput;
}
