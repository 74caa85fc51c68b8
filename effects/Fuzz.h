#pragma once

#include "engine/Effect.h"

#include <memory>

// Fuzz: drives each sample hard and lets the driven value pick how far back in
// a short ring of past input to read (up to 51 frames at the top of the
// drive). Where the drive overshoots the 16-bit range by more than 1000, the
// delayed sample is replaced by its difference from the current one, scaled
// by the overshoot. The result is amplified, hard-limited and smoothed.
//   left slider   "ゲイン"  drive 2 * m_dParam1, reach into the ring and output gain
//   middle slider "トーン"  output smoothing divisor 16 / m_dParam2, 16 to 1
class CFuzz : public CEffect {
public:
    uint32_t Prepare() override;
    void ProcessSample() override;
    uint32_t Finish() override;

private:
    std::unique_ptr<double[]> m_pOutput;    // smoother state y, per channel
    std::unique_ptr<double> m_pToneDivisor; // T: each step moves y by (f - y) / T
    std::unique_ptr<int16_t[]> m_pRing;     // two rings of past input, one per channel
    std::unique_ptr<int16_t> m_pWriteIndex; // shared by both rings: the reach counts frames
    double m_aResting[2] = {};              // per channel: a y that a step with input 0 leaves as it is
};
