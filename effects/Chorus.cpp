#include "effects/Chorus.h"

#include <cmath>

namespace {

constexpr int32_t PHASE_PERIOD = 524288;
constexpr int32_t PHASE_ENTRY_BITS = 10;
constexpr int32_t PHASE_PER_ENTRY = 1 << PHASE_ENTRY_BITS;
constexpr int32_t LEAD_FRACTION_BITS = 14; // interpolated leads carry 14 fraction bits
constexpr int32_t LEAD_ONE = 1 << LEAD_FRACTION_BITS;

// pi / 256, from a pi written to 12 decimals: the table is defined by it.
constexpr double TABLE_STEP = 0.012271846303082031;

// The oscillators start close together and drift apart.
constexpr int32_t START_PHASE[] = {0, 123, 321, 1023};

} // namespace

void CChorus::Update()
{
    m_nLength = static_cast<int32_t>(m_dParam1 * m_dParam1 * 4.0);
    const int32_t N = m_nLength;
    for (int32_t i = 0; i < TABLE_LENGTH; ++i)
        m_aDelayTable[i] = static_cast<int32_t>((std::sin(i * TABLE_STEP) * (N - 1) + N) * 8.0);

    // The double nearest 1/24.
    const double dSpeed = m_dParam2 * m_dParam2 * 0.041666666666666664;
    m_aPhaseStep[0] = 1 + static_cast<int32_t>(dSpeed * 2.0);
    m_aPhaseStep[1] = 1 + static_cast<int32_t>(dSpeed * 3.0);
    m_aPhaseStep[2] = 1 + static_cast<int32_t>(dSpeed * 5.0);
    m_aPhaseStep[3] = 3 + static_cast<int32_t>(dSpeed * 3.0);
}

void CChorus::Reset()
{
    SetToZero(m_aRing);
    m_position.Reset();
    for (int j = 0; j < TAP_COUNT; ++j)
        m_aPhase[j] = START_PHASE[j];
}

void CChorus::ProcessSample()
{
    const int32_t N = m_nLength;
    int32_t* const pRing = m_aRing[m_nChannel];
    // Through a pointer, entry q + 1 is read at a fixed offset from entry q.
    const int32_t* const pTable = m_aDelayTable;

    // The write position moves once per frame, so delays are counted in
    // frames. After the ring has been shortened it may lie beyond the end and
    // wraps here; until it has, the reads below stay inside the longest ring.
    const int32_t nWrite = m_position.AdvanceOnFrame(m_nChannel, N);
    pRing[nWrite] = m_nSample;

    // Phases and leads are never negative, so their divisions by powers of
    // two are shifts and masks; a read position is below 2N.
    int32_t nSum = 0;
    for (int j = 0; j < TAP_COUNT; ++j) {
        // The oscillators move on every call, twice per frame in stereo.
        m_aPhase[j] = (m_aPhase[j] + m_aPhaseStep[j]) & (PHASE_PERIOD - 1);
        const int32_t q = m_aPhase[j] >> PHASE_ENTRY_BITS;
        const int32_t r = m_aPhase[j] & (PHASE_PER_ENTRY - 1);
        const int32_t nLead = pTable[q] * (PHASE_PER_ENTRY - r) + pTable[q + 1] * r;
        const int32_t k = nLead >> LEAD_FRACTION_BITS;
        const int32_t f = nLead & (LEAD_ONE - 1);
        // Reading ahead of the write position is reading the far end of the ring.
        int32_t p = nWrite + k;
        if (p >= N)
            p -= N;
        const int32_t p1 = p + 1 == N ? 0 : p + 1;
        nSum += pRing[p] * (LEAD_ONE - f) + pRing[p1] * f;
    }
    // Averaging rounds down, scaling rounds toward zero.
    m_nSample = (nSum >> 2) / LEAD_ONE;
}
