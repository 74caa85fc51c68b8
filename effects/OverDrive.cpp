#include "effects/OverDrive.h"

#include "engine/Texts.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr int32_t RING_LENGTH = 256;
constexpr int32_t RING_MASK = RING_LENGTH - 1;
constexpr size_t FILTER_STATE_SIZE = 6;
constexpr size_t INT_BLOCK_SIZE = 2 * RING_LENGTH + 5 * 2; // two rings, five per-channel pairs

constexpr double NOT_RESTING = std::numeric_limits<double>::quiet_NaN(); // equal to no value
constexpr double MIN_EMPHASIS = 10000;
constexpr double MAX_EMPHASIS = 32767;
constexpr double FULL_SCALE = 32767;
constexpr double ONE_BY_32768 = 3.0517578125e-05; // exact
// The double nearest 1/34000; multiplying by it is not the same as dividing
// by 34000 in the last bit.
constexpr double ONE_BY_34000 = 2.9411764705882354e-05;

} // namespace

uint32_t COverDrive::Prepare()
{
    m_pFilterState.reset(new (std::nothrow) double[FILTER_STATE_SIZE]);
    m_pIntBlock.reset(new (std::nothrow) int32_t[INT_BLOCK_SIZE]);
    if (!m_pFilterState || !m_pIntBlock) {
        m_pFilterState.reset();
        m_pIntBlock.reset();
        return ERROR_OUT_OF_MEMORY;
    }

    for (size_t i = 0; i < 4; ++i)
        m_pFilterState[i] = 0.0;
    for (double(&aResting)[2] : m_aResting) {
        aResting[0] = NOT_RESTING;
        aResting[1] = NOT_RESTING;
    }
    m_pKnee = &m_pFilterState[4];
    m_pToneDivisor = &m_pFilterState[5];
    *m_pKnee = 50000 / (m_dParam1 * m_dParam1);
    *m_pToneDivisor = 16 / m_dParam2;

    for (size_t i = 0; i < INT_BLOCK_SIZE; ++i)
        m_pIntBlock[i] = 0;
    m_pRing = m_pIntBlock.get();
    m_pWriteIndex = m_pRing + 2 * RING_LENGTH;
    m_pEnvelope = m_pWriteIndex + 2;
    m_pBlockPeak = m_pEnvelope + 2;
    m_pEnvelopeStep = m_pBlockPeak + 2;
    m_pEnvelopeStart = m_pEnvelopeStep + 2;
    return 0;
}

void COverDrive::ProcessSample()
{
    const int32_t c = m_nChannel;
    const int32_t s = m_nSample;
    int32_t* const pRing = m_pRing + c * RING_LENGTH;

    // A block ends when the write slot wraps, so a render's first block holds
    // 255 samples and every later one 256. Across the next block the envelope
    // ramps in a straight line from where it stands toward the peak just ended.
    if (++m_pWriteIndex[c] == RING_LENGTH) {
        m_pWriteIndex[c] = 0;
        m_pEnvelopeStart[c] = m_pEnvelope[c];
        m_pEnvelopeStep[c] = m_pBlockPeak[c] - m_pEnvelope[c];
        m_pBlockPeak[c] = 0;
    }
    const int32_t j = m_pWriteIndex[c];
    pRing[j] = s;
    if (std::abs(s) > m_pBlockPeak[c])
        m_pBlockPeak[c] = std::abs(s);
    m_pEnvelope[c] = m_pEnvelopeStep[c] * j / RING_LENGTH + m_pEnvelopeStart[c];

    double dAmount = m_pEnvelope[c] * m_dParam1 * 0.125 + MIN_EMPHASIS;
    if (dAmount > MAX_EMPHASIS)
        dAmount = MAX_EMPHASIS;
    // r1 was stored 255 samples ago, r2 and r3 right after it: a point d / 32768
    // of the way from r3 to r2 is taken off r1, the more the louder it has been.
    const int32_t r1 = pRing[(j + 1) & RING_MASK];
    const int32_t r2 = pRing[(j + 2) & RING_MASK];
    const int32_t r3 = pRing[(j + 3) & RING_MASK];
    const double dBetween = r3 * (32768 - dAmount) * ONE_BY_32768 + r2 * dAmount * ONE_BY_32768;
    const double dEmphasised = r1 - dBetween * dAmount * ONE_BY_34000;
    // Full scale maps to itself for every knee; the smaller the knee, the
    // steeper the curve near zero.
    const double dKnee = *m_pKnee;
    const double dSaturated = dEmphasised * (dKnee + FULL_SCALE) / (std::abs(dEmphasised) + dKnee);

    // Through a pause both stages decay until their steps round to nothing
    // and then keep tiny values for good, and every step on such numbers is
    // slow. A step with an input of 0 (of either sign) that left both stages,
    // nonzero, as they were has the same operands whenever they hold those
    // values and the input is 0 again, and leaves them so; such steps are
    // skipped.
    double& dFirst = m_pFilterState[c];
    double& dSecond = m_pFilterState[2 + c];
    if (dSaturated != 0.0 || dFirst != m_aResting[c][0] || dSecond != m_aResting[c][1]) {
        const double dFirstBefore = dFirst;
        const double dSecondBefore = dSecond;
        dFirst = dFirst + (dSaturated - dFirst) / *m_pToneDivisor;
        dSecond = dSecond + (dFirst - dSecond) / *m_pToneDivisor;
        if (dSaturated == 0.0 && dFirst == dFirstBefore && dSecond == dSecondBefore && dFirst != 0.0
            && dSecond != 0.0) {
            m_aResting[c][0] = dFirst;
            m_aResting[c][1] = dSecond;
        }
    }

    int32_t nResult = static_cast<int32_t>(dSecond);
    if (nResult > 32767)
        nResult = 32767;
    else if (nResult < -32768)
        nResult = -32768;
    m_nSample = nResult;
}

uint32_t COverDrive::Finish()
{
    m_pFilterState.reset();
    m_pIntBlock.reset();
    return 0;
}
