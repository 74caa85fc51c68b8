#include "effects/FmModulation.h"

void CFmModulation::Update()
{
    m_nDepthDivisor = static_cast<int32_t>(((16 - m_dParam1) * 2 + 1) * 64);
    m_fToneDivisor = static_cast<float>(16 / m_dParam2);
}

void CFmModulation::Reset()
{
    for (int32_t c = 0; c < 2; ++c) {
        m_aSmoothed[c] = 0.0f;
        for (int16_t& nSample : m_aLine[c])
            nSample = 0;
    }
    m_nWriteIndex = 0;
}

void CFmModulation::ProcessSample()
{
    const int32_t c = m_nChannel;
    float& fSmoothed = m_aSmoothed[c];
    int16_t* const pLine = m_aLine[c];

    fSmoothed = static_cast<float>(static_cast<double>(fSmoothed)
                                   + (m_nSample - static_cast<double>(fSmoothed)) / static_cast<double>(m_fToneDivisor));
    // The position moves on the frame's second sample, so delays count frames.
    if (c == 0)
        m_nWriteIndex = m_nWriteIndex >= LINE_LENGTH - 1 ? int16_t{0} : static_cast<int16_t>(m_nWriteIndex + 1);
    const int32_t nPosition = m_nWriteIndex;
    pLine[nPosition] = static_cast<int16_t>(fSmoothed);
    const double dDelay = (static_cast<double>(fSmoothed) + 32768) / m_nDepthDivisor;
    const int32_t nWhole = static_cast<int32_t>(dDelay);
    const double dFraction = dDelay - nWhole;
    // The slot after the position holds the value of 511 frames ago: the
    // higher the signal, the further on from there the read, past the newest
    // value around the line again.
    const int32_t nFirst = (nPosition + nWhole + 1) & (LINE_LENGTH - 1);
    const int32_t nSecond = (nFirst + 1) & (LINE_LENGTH - 1);
    m_nSample = static_cast<int32_t>(pLine[nFirst] * (1 - dFraction) + pLine[nSecond] * dFraction);
}
