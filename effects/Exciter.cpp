#include "effects/Exciter.h"

#include "engine/Texts.h"

#include <algorithm>
#include <new>

namespace {

constexpr int32_t HEADER_LENGTH = 3; // N, write position, G
constexpr int32_t INPUT_SCALE = 64;
constexpr int32_t FEEDBACK_SCALE = 64; // G / 64 stays below 1, so the loop is stable
constexpr int32_t OUTPUT_DIVISOR_OFFSET = 55;

} // namespace

uint32_t CExciter::Prepare()
{
    const int32_t nLength = static_cast<int32_t>((16 - m_dParam2 + 1) * 4);
    const size_t nElements = static_cast<size_t>(HEADER_LENGTH + 2 * nLength);
    m_pState.reset(new (std::nothrow) int32_t[nElements]);
    if (!m_pState) {
        Finish();
        return ERROR_OUT_OF_MEMORY;
    }
    m_pState[0] = nLength;
    m_pWriteIndex = &m_pState[1];
    m_pFeedback = &m_pState[2];
    m_pRing = &m_pState[HEADER_LENGTH];
    *m_pWriteIndex = 0;
    *m_pFeedback = static_cast<int32_t>(m_dParam1 * 3 + 6);
    std::fill_n(m_pRing, 2 * nLength, 0);
    return 0;
}

void CExciter::ProcessSample()
{
    const int32_t nLength = m_pState[0];
    const int32_t nFeedback = *m_pFeedback;
    const int32_t nPosition = *m_pWriteIndex;
    const int32_t nInput = m_nSample;
    int32_t* pRing = &m_pRing[m_nChannel * nLength];

    const int32_t nNext = nPosition + 1 == nLength ? 0 : nPosition + 1;
    pRing[nPosition] = (nInput - pRing[nNext]) * nFeedback / FEEDBACK_SCALE + nInput * INPUT_SCALE;
    const int32_t nOutput = std::clamp(pRing[nPosition] / (nFeedback + OUTPUT_DIVISOR_OFFSET), -32768, 32767);
    if (m_nChannel == 0)
        *m_pWriteIndex = nNext;
    m_nSample = nOutput;
}

uint32_t CExciter::Finish()
{
    m_pState.reset();
    m_pFeedback = nullptr;
    m_pWriteIndex = nullptr;
    m_pRing = nullptr;
    return 0;
}
