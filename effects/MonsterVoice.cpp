#include "effects/MonsterVoice.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int32_t FRACTION_ONE = 8192; // read positions carry 13 fraction bits
constexpr int32_t WINDOW_FULL = 32767; // a head weight and its complement add up to this

// pi / 2048, from a pi written to 14 decimals: the window is defined by it.
constexpr double WINDOW_STEP = 0.0015339807878856397;

} // namespace

CMonsterVoice::CMonsterVoice()
{
    for (int32_t i = 0; i < HISTORY_LENGTH; ++i)
        m_aWindow[i] = static_cast<int32_t>(32767.0 - std::cos(i * WINDOW_STEP) * 32767.0);
}

void CMonsterVoice::Update()
{
    m_nBasePitch = static_cast<int32_t>(m_dParam2 * m_dParam2 * 64.0 + 1024.0);
    m_nModDepth = static_cast<int32_t>(m_dParam1 * m_dParam1 + m_dParam1 * m_dParam1);
    const double dGain = m_dParam3 * 0.125 + 1.0;
    m_dGainDivisor = 1073741824.0 / dGain;
}

void CMonsterVoice::Reset()
{
    m_history.Reset();
    SetToZero(m_aReadIndex);
    SetToZero(m_aReadFraction);
}

void CMonsterVoice::ProcessSample()
{
    const int32_t c = m_nChannel;
    const int32_t* const pHistory = m_history.Ring(c);
    CPeakEnvelope& envelope = m_history.Envelope(c);

    // Across a block the envelope follows the window's half cosine from where
    // it stands to the peak of the block before.
    const int32_t nWrite = m_history.Write(c, m_nSample);
    const int32_t nEnvelope = envelope.MoveTo((m_aWindow[nWrite] * envelope.Rise()) / 65536);

    // Louder input reads faster, and so sounds higher. The read position
    // never goes negative, so wrapping it is masking.
    int32_t nFraction = m_aReadFraction[c] + (nEnvelope * m_nModDepth) / 256 + m_nBasePitch;
    const int32_t nRead = (m_aReadIndex[c] + nFraction / FRACTION_ONE) & HISTORY_MASK;
    nFraction &= FRACTION_ONE - 1;
    m_aReadIndex[c] = nRead;
    m_aReadFraction[c] = nFraction;
    const int32_t nRead2 = (nRead + HALF_HISTORY) & HISTORY_MASK;

    // A head crossing the write position jumps from the newest sample to the
    // oldest; weighting each head by its distance from there hides the jump.
    int32_t nDistance = std::abs(nWrite - nRead);
    if (nDistance > HALF_HISTORY)
        nDistance = HISTORY_LENGTH - nDistance;
    const int32_t nWeight = m_aWindow[nDistance];
    const int32_t nWeightNext = m_aWindow[nDistance + 1];

    // Each weight times sample fits in 32 bits; the fraction weight widens it.
    const int64_t nMix = static_cast<int64_t>(nWeight * pHistory[nRead]) * (FRACTION_ONE - nFraction)
        + static_cast<int64_t>(nWeightNext * pHistory[(nRead + 1) & HISTORY_MASK]) * nFraction
        + static_cast<int64_t>((WINDOW_FULL - nWeight) * pHistory[nRead2]) * (FRACTION_ONE - nFraction)
        + static_cast<int64_t>((WINDOW_FULL - nWeightNext) * pHistory[(nRead2 + 1) & HISTORY_MASK]) * nFraction;

    m_nSample = static_cast<int32_t>(static_cast<double>(nMix) / m_dGainDivisor);
}
