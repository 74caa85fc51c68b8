#pragma once

#include "effects/blocks/Rings.h"
#include "effects/blocks/Samples.h"
#include "effects/blocks/Smoothing.h"
#include "engine/Effect.h"

// Fuzz: drives each sample hard and lets the driven value pick how far back in
// a short ring of past input to read (up to 51 frames at the top of the
// drive). Where the drive overshoots the 16-bit range by more than 1000, the
// delayed sample is replaced by its difference from the current one, scaled
// by the overshoot. The result is amplified, hard-limited and smoothed.
//   left slider   "ゲイン"  drive 2 * m_dParam1, reach into the ring and output gain
//   middle slider "トーン"  output smoothing divisor 16 / m_dParam2, 16 to 1
class CFuzz : public CEffect {
public:
    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    static constexpr int32_t RING_LENGTH = 256;

    double m_dToneDivisor = 1.0; // T: each step moves y by (f - y) / T
    // Per channel: the last 256 input samples and the output smoother. The
    // write slot is shared by both rings, so the reach counts frames.
    int16_t m_aRing[CHANNEL_SLOTS][RING_LENGTH] = {};
    CRingPosition<RING_LENGTH> m_position;
    CRestingSmoother<1> m_aSmoother[CHANNEL_SLOTS];
};
