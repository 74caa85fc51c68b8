#include "effects/FmModulation.h"

void CFmModulation::Update()
{
    m_nDepthDivisor = static_cast<int32_t>(((16 - m_dParam1) * 2 + 1) * 64);
    m_fToneDivisor = static_cast<float>(16 / m_dParam2);
}

void CFmModulation::Reset()
{
    SetToZero(m_aSmoothed);
    SetToZero(m_aLine);
    m_position.Reset();
}

void CFmModulation::ProcessSample()
{
    const int32_t c = m_nChannel;
    float& fSmoothed = m_aSmoothed[c];
    int16_t* const pLine = m_aLine[c];

    fSmoothed = static_cast<float>(static_cast<double>(fSmoothed)
                                   + (m_nSample - static_cast<double>(fSmoothed)) / static_cast<double>(m_fToneDivisor));
    const int32_t nPosition = m_position.AdvanceOnFrame(c);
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
