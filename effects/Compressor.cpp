#include "effects/Compressor.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t LEVEL_SCALE = 16;       // levels are sixteenths of a sample step
constexpr double FULL_SCALE = 524288;     // 16 * 32768
constexpr int32_t START_PEAK = 10000;
constexpr double ENVELOPE_STEP = 0.015625; // 1/64 of the way per sample
constexpr double MAX_GAIN = 1.5;
constexpr double ONE_BY_24 = 0.041666666666666664; // the nearest double, multiplied

} // namespace

void CCompressor::Update()
{
    m_dGainBias = (256 - m_dParam1 * m_dParam1) * 600;
    m_dLevelIn24ths = m_dParam2 + 8;
    m_nGateLevel = static_cast<int32_t>(m_dParam3 * m_dParam3 * 100);
}

void CCompressor::Reset()
{
    for (int32_t c = 0; c < CHANNEL_SLOTS; ++c) {
        m_aEnvelope[c] = 0.0;
        m_aGain[c] = 0.0;
        m_aSettled[c] = false;
        m_aPeaks[c].Reset(START_PEAK);
        m_aGate[c].Reset();
    }
    SetToZero(m_aRing);
    m_position.Reset();
}

void CCompressor::ProcessSample()
{
    const int32_t c = m_nChannel;
    int32_t* const pRing = m_aRing[c];
    CBlockPeaks& peaks = m_aPeaks[c];

    const int32_t x = LEVEL_SCALE * m_nSample;
    const int32_t nWrite = m_position.Slot();
    pRing[nWrite] = x;
    // The next slot still holds the sample of 255 frames ago. The envelope
    // follows the newest samples, so by the time a loud onset comes out the
    // gain has already come down for it.
    const int32_t nDelayed = pRing[CRingPosition<RING_LENGTH>::After(nWrite)];
    const double dLevelled = nDelayed * m_dLevelIn24ths * ONE_BY_24;

    // A channel's block ends on the first of its samples after the position
    // has come back to slot 0: in stereo the left channel's first block is
    // over at the very first sample. The envelope follows the larger of the
    // last block's peak and the running one's.
    if (m_position.AdvanceOnFrame(c) == 0)
        peaks.EndBlock();
    peaks.Take(x);
    const int32_t nHeldPeak = std::max(peaks.Last(), peaks.Running());

    // Through a pause the envelope decays until its step rounds to nothing
    // and then keeps a tiny value for good, and every step on such a number is
    // slow. A step with a held peak of 0 that left the envelope as it was
    // would do so again (the same operands give the same result), so from
    // then on the envelope and its gain stay as they are until the peak moves.
    // A bias turned meanwhile reaches the gain with the next nonzero peak:
    // while the held peak is 0 the delay line holds only silence, which no
    // gain changes.
    if (nHeldPeak != 0 || !m_aSettled[c]) {
        double e = (nHeldPeak - m_aEnvelope[c]) * ENVELOPE_STEP + m_aEnvelope[c];
        // Long digital silence can decay the envelope to zero, which with a
        // bias of zero would divide by zero below.
        if (e == 0.0)
            e = 1.0;
        m_aSettled[c] = nHeldPeak == 0 && e == m_aEnvelope[c];
        m_aEnvelope[c] = e;
        double dGain = (m_dGainBias + FULL_SCALE) / (e + m_dGainBias);
        if (dGain > MAX_GAIN)
            dGain = MAX_GAIN;
        m_aGain[c] = dGain;
    }
    const double dGain = m_aGain[c];

    // The gate closes slowly (one step per quiet sample) and opens fast (39
    // per loud one).
    CSoftGate& gate = m_aGate[c];
    gate.Step(std::abs(x) < m_nGateLevel);
    double y = dLevelled * dGain;
    if (gate.IsClosing())
        y = y * gate.Gain();

    m_nSample = Clamp16(static_cast<int32_t>(y) / LEVEL_SCALE);
}
