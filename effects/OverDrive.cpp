#include "effects/OverDrive.h"

#include <cstdlib>

namespace {

constexpr double MIN_EMPHASIS = 10000;
constexpr double MAX_EMPHASIS = 32767;
constexpr double FULL_SCALE = 32767;
constexpr double ONE_BY_32768 = 3.0517578125e-05; // exact
// The double nearest 1/34000; multiplying by it is not the same as dividing
// by 34000 in the last bit.
constexpr double ONE_BY_34000 = 2.9411764705882354e-05;

} // namespace

void COverDrive::Update()
{
    m_dKnee = 50000 / (m_dParam1 * m_dParam1);
    m_dToneDivisor = 16 / m_dParam2;
}

void COverDrive::Reset()
{
    m_input.Reset();
    for (CRestingSmoother<2>& smoother : m_aSmoother)
        smoother.Reset();
}

void COverDrive::ProcessSample()
{
    const int32_t c = m_nChannel;
    const int32_t* const pRing = m_input.Ring(c);
    CPeakEnvelope& envelope = m_input.Envelope(c);

    // Across a block the envelope ramps in a straight line from where it
    // stands toward the peak of the block before.
    const int32_t j = m_input.Write(c, m_nSample);
    const int32_t nEnvelope = envelope.MoveTo(envelope.Rise() * j / RING_LENGTH);

    double dAmount = nEnvelope * m_dParam1 * 0.125 + MIN_EMPHASIS;
    if (dAmount > MAX_EMPHASIS)
        dAmount = MAX_EMPHASIS;
    // r1 was stored 255 samples ago, r2 and r3 right after it: a point d / 32768
    // of the way from r3 to r2 is taken off r1, the more the louder it has been.
    const int32_t r1 = pRing[(j + 1) & (RING_LENGTH - 1)];
    const int32_t r2 = pRing[(j + 2) & (RING_LENGTH - 1)];
    const int32_t r3 = pRing[(j + 3) & (RING_LENGTH - 1)];
    const double dBetween = r3 * (32768 - dAmount) * ONE_BY_32768 + r2 * dAmount * ONE_BY_32768;
    const double dEmphasised = r1 - dBetween * dAmount * ONE_BY_34000;
    // Full scale maps to itself for every knee; the smaller the knee, the
    // steeper the curve near zero.
    const double dSaturated = dEmphasised * (m_dKnee + FULL_SCALE) / (std::abs(dEmphasised) + m_dKnee);

    m_nSample = Clamp16(static_cast<int32_t>(m_aSmoother[c].StepDivided(dSaturated, m_dToneDivisor)));
}
