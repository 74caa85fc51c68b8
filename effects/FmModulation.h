#pragma once

#include "engine/Effect.h"

#include <memory>

// FM modulation: each channel's smoothed input runs through a 512-frame delay
// line that is read back at a delay the signal itself sets (the higher the
// value, the shorter the delay), so the signal modulates its own timing.
//   left slider   "効果の強さ"  depth: the delay sweeps 33 frames at the bottom,
//                              twice around the line at the top
//   middle slider "音質"        input smoothing divisor 16 / m_dParam2, 16 to 1
class CFmModulation : public CEffect {
public:
    uint32_t Prepare() override;
    void ProcessSample() override;
    uint32_t Finish() override;

private:
    // Smoothed input z and its divisor T are kept in single precision: every
    // smoothing step rounds to float, and the output depends on that rounding.
    float m_aSmoothed[2] = {};
    float m_fToneDivisor = 1.0f;
    std::unique_ptr<int16_t[]> m_pRing;   // two delay lines of smoothed samples, one per channel
    std::unique_ptr<int16_t> m_pWriteIndex; // shared by both lines: delays count frames
    int32_t m_nDepthDivisor = 64;         // W: the signal's offset divided by W is the delay
};
