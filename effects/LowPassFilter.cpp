#include "effects/LowPassFilter.h"

#include <new>

#include "engine/Texts.h"

namespace {

constexpr int32_t RING_LENGTH = 160;
constexpr int32_t STAGES = 4;
constexpr int32_t WINDOW = RING_LENGTH - 1;
// Two stages of sums are divided by the square of the window at once, so the
// truncation happens only twice.
constexpr int32_t DIVISOR = WINDOW * WINDOW;

} // namespace

uint32_t CLowPassFilter::Prepare()
{
    m_nLength = RING_LENGTH;
    // Value-initialised: every stage starts from silence.
    m_pRing.reset(new (std::nothrow) int32_t[STAGES * 2 * m_nLength]());
    if (m_pRing == nullptr)
        return ERROR_OUT_OF_MEMORY;
    m_aWriteIndex[0] = 0;
    m_aWriteIndex[1] = 0;
    for (int32_t (&aStageSum)[2] : m_aSum) {
        aStageSum[0] = 0;
        aStageSum[1] = 0;
    }
    return 0;
}

int32_t CLowPassFilter::RunStage(int32_t nStage, int32_t nValue, int32_t nWrite, int32_t nOldest)
{
    int32_t* pRing = &m_pRing[(nStage * 2 + m_nChannel) * m_nLength];
    int32_t& nSum = m_aSum[nStage][m_nChannel];
    // The slot after the one written held the value of 159 samples ago.
    pRing[nWrite] = nValue;
    nSum += nValue;
    nSum -= pRing[nOldest];
    return nSum;
}

void CLowPassFilter::ProcessSample()
{
    const int32_t nWrite = m_aWriteIndex[m_nChannel];
    const int32_t nOldest = nWrite + 1 == m_nLength ? 0 : nWrite + 1;
    m_aWriteIndex[m_nChannel] = nOldest;

    const int32_t nSum0 = RunStage(0, m_nSample, nWrite, nOldest);
    const int32_t nSum1 = RunStage(1, nSum0, nWrite, nOldest);
    const int32_t nSum2 = RunStage(2, nSum1 / DIVISOR, nWrite, nOldest);
    const int32_t nSum3 = RunStage(3, nSum2, nWrite, nOldest);
    m_nSample = nSum3 / DIVISOR;
}

uint32_t CLowPassFilter::Finish()
{
    m_pRing.reset();
    return 0;
}
