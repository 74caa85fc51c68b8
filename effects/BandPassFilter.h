#pragma once

#include "effects/blocks/Rings.h"
#include "effects/blocks/Samples.h"
#include "engine/Effect.h"

// Band-pass filter: an integer gain, then four stages of moving sums over the
// last M samples of each channel: two sums that cut the highs, each followed by
// a stage that subtracts a scaled sum and so cuts the lows. The larger M, the
// lower the band; with M = 1 the signal is only attenuated.
//   left slider   "Gain"  gain G / 256 = (80 m_dParam1 + 256) / 256, 1.3125 to 6
//   middle slider "Freq"  window M: 1 at the top, 13 at 9.55, 28 at 9.4, 62 at the bottom
class CBandPassFilter : public CEffect {
public:
    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    static constexpr int32_t STAGES = 4;
    // Above the largest window; a power of two, so the wrap is a mask.
    static constexpr int32_t RING_LENGTH = 128;

    int32_t m_nWindow = 1; // M
    int32_t m_nGain = 0;   // G, in 1/256
    CRingPosition<RING_LENGTH> m_position; // the slot the current frame goes to
    // Per channel, each stage's sum of its last M inputs; a new M applies
    // from the next sample on.
    CMovingSum<RING_LENGTH> m_aStage[CHANNEL_SLOTS][STAGES];
};
