#pragma once

#include "effects/blocks/Rings.h"
#include "effects/blocks/Samples.h"
#include "engine/Effect.h"

// FM modulation: each channel's smoothed input runs through a 512-frame delay
// line that is read back at a delay the signal itself sets (the higher the
// value, the shorter the delay), so the signal modulates its own timing.
//   left slider   "効果の強さ"  depth: the delay sweeps 33 frames at the bottom,
//                              twice around the line at the top
//   middle slider "音質"        input smoothing divisor 16 / m_dParam2, 16 to 1
class CFmModulation : public CEffect {
public:
    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    static constexpr int32_t LINE_LENGTH = 512;

    int32_t m_nDepthDivisor = 64; // W: the signal's offset divided by W is the delay
    // Smoothed input z and its divisor T are kept in single precision: every
    // smoothing step rounds to float, and the output depends on that rounding.
    float m_fToneDivisor = 1.0f;
    float m_aSmoothed[CHANNEL_SLOTS] = {};
    // Two delay lines of smoothed samples, one per channel, and the write
    // position they share: delays count frames.
    int16_t m_aLine[CHANNEL_SLOTS][LINE_LENGTH] = {};
    CRingPosition<LINE_LENGTH> m_position;
};
