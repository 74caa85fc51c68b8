#include "effects/MonsterVoice.h"

#include "engine/Texts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

constexpr int32_t HISTORY_LENGTH = 2048; // also the length of an envelope block
constexpr int32_t HISTORY_MASK = HISTORY_LENGTH - 1;
constexpr int32_t HALF_HISTORY = HISTORY_LENGTH / 2;
constexpr int32_t FRACTION_ONE = 8192;   // read positions carry 13 fraction bits
constexpr int32_t WINDOW_FULL = 32767;   // a head weight and its complement add up to this
constexpr int32_t PAIR_COUNT = 7;
constexpr size_t BLOCK_INTS = 2 * HISTORY_LENGTH + HISTORY_LENGTH + 2 + 2 * PAIR_COUNT;

// pi / 2048, from a pi written to 14 decimals: the window is defined by it.
constexpr double WINDOW_STEP = 0.0015339807878856397;

} // namespace

uint32_t CMonsterVoice::Prepare()
{
    m_pBlock.reset(new (std::nothrow) int32_t[BLOCK_INTS]);
    if (m_pBlock == nullptr)
        return ERROR_OUT_OF_MEMORY;

    int32_t* pNext = m_pBlock.get();
    const auto take = [&pNext](int32_t nInts) {
        int32_t* p = pNext;
        pNext += nInts;
        return p;
    };
    m_apHistory[0] = take(HISTORY_LENGTH);
    m_apHistory[1] = take(HISTORY_LENGTH);
    m_pWindow = take(HISTORY_LENGTH);
    m_pBasePitch = take(1);
    m_pModDepth = take(1);
    m_pWriteIndex = take(2);
    m_pReadIndex = take(2);
    m_pReadFraction = take(2);
    m_pEnvelope = take(2);
    m_pBlockPeak = take(2);
    m_pEnvelopeStep = take(2);
    m_pEnvelopeStart = take(2);
    std::fill(m_pBlock.get(), pNext, 0);

    for (int32_t i = 0; i < HISTORY_LENGTH; ++i)
        m_pWindow[i] = static_cast<int32_t>(32767.0 - std::cos(i * WINDOW_STEP) * 32767.0);
    *m_pBasePitch = static_cast<int32_t>(m_dParam2 * m_dParam2 * 64.0 + 1024.0);
    *m_pModDepth = static_cast<int32_t>(m_dParam1 * m_dParam1 + m_dParam1 * m_dParam1);

    const double dGain = m_dParam3 * 0.125 + 1.0;
    m_dGainDivisor = 1073741824.0 / dGain;
    return 0;
}

void CMonsterVoice::ProcessSample()
{
    const int32_t c = m_nChannel;
    int32_t* const pHistory = m_apHistory[c];
    const int32_t* const pWindow = m_pWindow;

    // A new envelope block ramps from where the envelope is now to the peak
    // of the block just ended.
    if (++m_pWriteIndex[c] == HISTORY_LENGTH) {
        m_pWriteIndex[c] = 0;
        m_pEnvelopeStart[c] = m_pEnvelope[c];
        m_pEnvelopeStep[c] = m_pBlockPeak[c] - m_pEnvelope[c];
        m_pBlockPeak[c] = 0;
    }
    const int32_t nWrite = m_pWriteIndex[c];
    pHistory[nWrite] = m_nSample;
    m_pBlockPeak[c] = std::max(m_pBlockPeak[c], std::abs(m_nSample));
    const int32_t nEnvelope = (pWindow[nWrite] * m_pEnvelopeStep[c]) / 65536 + m_pEnvelopeStart[c];
    m_pEnvelope[c] = nEnvelope;

    // Louder input reads faster, and so sounds higher. The read position
    // never goes negative, so wrapping it is masking.
    int32_t nFraction = m_pReadFraction[c] + (nEnvelope * *m_pModDepth) / 256 + *m_pBasePitch;
    const int32_t nRead = (m_pReadIndex[c] + nFraction / FRACTION_ONE) & HISTORY_MASK;
    nFraction &= FRACTION_ONE - 1;
    m_pReadIndex[c] = nRead;
    m_pReadFraction[c] = nFraction;
    const int32_t nRead2 = (nRead + HALF_HISTORY) & HISTORY_MASK;

    // A head crossing the write position jumps from the newest sample to the
    // oldest; weighting each head by its distance from there hides the jump.
    int32_t nDistance = std::abs(nWrite - nRead);
    if (nDistance > HALF_HISTORY)
        nDistance = HISTORY_LENGTH - nDistance;
    const int32_t nWeight = pWindow[nDistance];
    const int32_t nWeightNext = pWindow[nDistance + 1];

    // Each weight times sample fits in 32 bits; the fraction weight widens it.
    const int64_t nMix = static_cast<int64_t>(nWeight * pHistory[nRead]) * (FRACTION_ONE - nFraction)
        + static_cast<int64_t>(nWeightNext * pHistory[(nRead + 1) & HISTORY_MASK]) * nFraction
        + static_cast<int64_t>((WINDOW_FULL - nWeight) * pHistory[nRead2]) * (FRACTION_ONE - nFraction)
        + static_cast<int64_t>((WINDOW_FULL - nWeightNext) * pHistory[(nRead2 + 1) & HISTORY_MASK]) * nFraction;

    m_nSample = static_cast<int32_t>(static_cast<double>(nMix) / m_dGainDivisor);
}

uint32_t CMonsterVoice::Finish()
{
    m_pBlock.reset();
    return 0;
}
