#include "effects/FmModulation.h"

#include "engine/Texts.h"

#include <algorithm>
#include <new>

namespace {

constexpr int32_t LINE_LENGTH = 512;
constexpr int32_t LINE_MASK = LINE_LENGTH - 1;

} // namespace

uint32_t CFmModulation::Prepare()
{
    m_aSmoothed[0] = 0.0f;
    m_aSmoothed[1] = 0.0f;
    m_pRing.reset(new (std::nothrow) int16_t[2 * LINE_LENGTH]);
    m_pWriteIndex.reset(new (std::nothrow) int16_t(0));
    if (!m_pRing || !m_pWriteIndex) {
        Finish();
        return ERROR_OUT_OF_MEMORY;
    }
    std::fill_n(m_pRing.get(), 2 * LINE_LENGTH, int16_t{0});
    m_nDepthDivisor = static_cast<int32_t>(((16 - m_dParam1) * 2 + 1) * 64);
    m_fToneDivisor = static_cast<float>(16 / m_dParam2);
    return 0;
}

void CFmModulation::ProcessSample()
{
    float& fSmoothed = m_aSmoothed[m_nChannel];
    int16_t* pLine = &m_pRing[m_nChannel * LINE_LENGTH];
    int16_t& nPosition = *m_pWriteIndex;

    fSmoothed = static_cast<float>(static_cast<double>(fSmoothed)
                                   + (m_nSample - static_cast<double>(fSmoothed)) / static_cast<double>(m_fToneDivisor));
    if (m_nChannel == 0)
        nPosition = nPosition >= LINE_LENGTH - 1 ? int16_t{0} : static_cast<int16_t>(nPosition + 1);
    pLine[nPosition] = static_cast<int16_t>(fSmoothed);
    const double dDelay = (static_cast<double>(fSmoothed) + 32768) / m_nDepthDivisor;
    const int32_t nWhole = static_cast<int32_t>(dDelay);
    const double dFraction = dDelay - nWhole;
    const int32_t nFirst = (nPosition + nWhole + 1) & LINE_MASK;
    const int32_t nSecond = (nFirst + 1) & LINE_MASK;
    m_nSample = static_cast<int32_t>(pLine[nFirst] * (1 - dFraction) + pLine[nSecond] * dFraction);
}

uint32_t CFmModulation::Finish()
{
    m_pRing.reset();
    m_pWriteIndex.reset();
    return 0;
}
